// The desktop's opener for web links, run as a tool of its own.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace morvane::platform {

inline constexpr std::string_view kLinkOpener = "xdg-open";

// Runs `opener` (a name found on the PATH, or a path) with `url` as its
// one argument, no shell in between, and waits for it, however long the
// opener takes. Returns its exit code (128 + the signal when a signal
// ended it), or the system's error text when it could not be started or
// waited for.
//
// The opener gets the process's own environment, never the overlay: the
// overlay's values are meant for the backend, and a browser started here
// would carry them into everything it runs.
Result<int> run_link_opener(std::string_view opener, const std::string& url);

}  // namespace morvane::platform
