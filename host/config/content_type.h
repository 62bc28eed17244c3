// The content type an embedded file is answered with.
#pragma once

#include <string>
#include <string_view>

namespace morvane::config {

// A type recognised from the bytes' signature wins over the extension,
// except for ".svg", which goes by its extension only. Text types name
// their charset, without which the webview shows accented text wrongly.
std::string content_type(std::string_view path, std::string_view bytes);

}  // namespace morvane::config
