// Bytes read as UTF-8, with each invalid sequence replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// Replaces each maximal invalid subpart with one U+FFFD, as web browsers
// decode text, so that a page reads the same in the host and in a browser.
std::string utf8_lossy(std::string_view bytes);

}  // namespace morvane
