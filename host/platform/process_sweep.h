// Ends leftover processes by the name of their executable, with their
// descendants. Only processes of the host's own user are looked at, and
// never the host itself. Each target is held by a pidfd from when it is
// chosen, so a pid that passes to another process meanwhile is spared.
#pragma once

#include <initializer_list>
#include <string_view>

namespace morvane::platform {

void kill_processes_named(std::initializer_list<std::string_view> names);

// The same, but only for processes that no live host owns: those with no
// guard above them whose host still runs, this one or another.
void kill_unowned_processes_named(std::initializer_list<std::string_view> names);

}  // namespace morvane::platform
