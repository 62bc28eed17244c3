// Whether a URL's host names this machine's loopback interface.
#pragma once

#include <string_view>

namespace morvane::platform {

// "localhost", "[::1]" or an address literal of 127.0.0.0/8, not any name
// that starts like one ("127.example.org" can resolve anywhere).
bool is_loopback_host(std::string_view host);

}  // namespace morvane::platform
