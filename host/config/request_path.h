// How a request of the window's webview names a file of the embedded table.
#pragma once

#include <string>
#include <string_view>

namespace morvane::config {

// The request's path without query or fragment, percent-decoded as UTF-8
// (invalid sequences replaced), one trailing "/" and one leading "/"
// removed; "index.html" when nothing is left.
std::string request_path(std::string_view raw_path);

// The table key for a path: "/" and "\" both separate components, empty
// and "." components are dropped, and the rest are joined after a "/".
// ".." stays a component of its own, so no key ever leaves the table.
std::string lookup_key(std::string_view path);

}  // namespace morvane::config
