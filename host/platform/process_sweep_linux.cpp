#include "platform/process_sweep.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/process_table.h"

namespace morvane::platform {

void kill_processes_named(std::initializer_list<std::string_view> names) {
  const pid_t self = ::getpid();
  const uid_t user = ::getuid();
  const auto table = list_processes();
  const auto ours = [&](pid_t pid) {
    return pid != self && std::any_of(table.begin(), table.end(), [&](const ProcessEntry& process) {
             return process.pid == pid && process.real_uid == user;
           });
  };
  std::vector<pid_t> targets;
  for (const auto& process : table) {
    if (!ours(process.pid)) continue;
    const auto name = executable_name(process.pid);
    if (!name || std::find(names.begin(), names.end(), *name) == names.end()) continue;
    targets.push_back(process.pid);
    for (pid_t below : descendants_of(process.pid, table)) {
      if (ours(below)) targets.push_back(below);
    }
  }
  for (pid_t pid : targets) ::kill(pid, SIGKILL);
}

}  // namespace morvane::platform
