// A status code as a person reads it: "404 Not Found".
#pragma once

#include <string>

namespace morvane::backend {

// "<unknown status code>" follows a code without a standard reason phrase.
std::string status_with_reason(long status);

}  // namespace morvane::backend
