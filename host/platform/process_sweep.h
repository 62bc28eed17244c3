// Ends leftover processes by the name of their executable, with their
// descendants. Only processes of the host's own user are looked at, and
// never the host itself.
#pragma once

#include <initializer_list>
#include <string_view>

namespace morvane::platform {

void kill_processes_named(std::initializer_list<std::string_view> names);

}  // namespace morvane::platform
