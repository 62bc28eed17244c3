// The command that opens a web link in the user's browser.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "result.h"

namespace morvane::app {

// The URL as it will be opened (trimmed of white space), or why it is
// refused: it must be http or https and free of control characters.
Result<std::string> accepted_external_url(std::string_view url);

// Checks the URL, then hands it to the desktop's opener. The opener may
// stay until the browser closes, so it is waited for off the main thread
// and `done` is called from there.
void open_external_url(const std::string& url, std::function<void(Status)> done);

}  // namespace morvane::app
