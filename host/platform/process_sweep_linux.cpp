#include "platform/process_sweep.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/process_table.h"

namespace morvane::platform {

namespace {

void kill_named_where(std::initializer_list<std::string_view> names,
                      const std::function<bool(const ProcessEntry&)>& selected) {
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
    if (!ours(process.pid) || !selected(process)) continue;
    const auto name = executable_name(process.pid);
    if (!name || std::find(names.begin(), names.end(), *name) == names.end()) continue;
    targets.push_back(process.pid);
    for (pid_t below : descendants_of(process.pid, table)) {
      if (ours(below)) targets.push_back(below);
    }
  }
  for (pid_t pid : targets) ::kill(pid, SIGKILL);
}

}  // namespace

void kill_processes_named(std::initializer_list<std::string_view> names) {
  kill_named_where(names, [](const ProcessEntry&) { return true; });
}

void kill_unowned_processes_named(std::initializer_list<std::string_view> names) {
  const pid_t self = ::getpid();
  const auto host = executable_name(self);
  // A host that has died is a zombie or gone: its executable reads as nothing.
  kill_named_where(names, [&](const ProcessEntry& process) {
    return process.parent != self && (!host || executable_name(process.parent) != host);
  });
}

}  // namespace morvane::platform
