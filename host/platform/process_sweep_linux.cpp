/*
 * Kills processes chosen by executable name, and what runs below them, from one reading of the
 * process table. Both entry points hand a predicate to a shared routine, which first gathers
 * handles for its targets and only then signals them. The index by pid lets the predicate climb
 * parent links in search of a guard.
 */
#include "platform/process_sweep.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/process_guard.h"
#include "platform/process_handle.h"
#include "platform/process_table.h"

namespace morvane::platform {

namespace {

using ProcessIndex = std::unordered_map<pid_t, ProcessEntry>;

void kill_named_where(std::initializer_list<std::string_view> names,
                      const std::function<bool(const ProcessEntry&, const ProcessIndex&)>& selected) {
  const pid_t self = ::getpid();
  const uid_t user = ::getuid();
  const auto table = list_processes();
  ProcessIndex index;
  for (const auto& process : table) index.emplace(process.pid, process);
  std::vector<ProcessHandle> targets;
  const auto choose = [&](const ProcessEntry& process) {
    // These checks apply to descendants as well as to the named processes. A named process that is
    // turned down here still has its descendants offered.
    if (process.pid == self || process.real_uid != user || !selected(process, index)) return;
    if (auto handle = ProcessHandle::hold(process)) targets.push_back(std::move(*handle));
  };
  for (const auto& process : table) {
    const auto name = executable_name(process.pid);
    if (!name || std::find(names.begin(), names.end(), *name) == names.end()) continue;
    choose(process);
    for (const auto& below : descendants_of(process.pid, table)) choose(below);
  }
  for (const auto& target : targets) target.signal(SIGKILL);
}

// Whether the process is a guard, or below one, whose host still runs.
bool owned_by_live_host(const ProcessEntry& process, const ProcessIndex& index) {
  std::size_t steps = 0;
  // The climb starts at the process itself and ends at a parent that the index lacks. The entries
  // were read at slightly different moments, so the step count keeps a loop of parent links from
  // running forever.
  for (auto at = index.find(process.pid); at != index.end() && steps++ < index.size();
       at = index.find(at->second.parent)) {
    const auto mark = process_guard::guard_mark(at->first);
    if (!mark) continue;
    const auto host = index.find(mark->pid);
    // The pid alone would not do: a mark for pid 500 started at tick 9000 does not fit a pid 500
    // started at 12000, and the climb goes on to a guard further up.
    if (host != index.end() && host->second.start_time == mark->start_time) return true;
  }
  return false;
}

}  // namespace

void kill_processes_named(std::initializer_list<std::string_view> names) {
  kill_named_where(names, [](const ProcessEntry&, const ProcessIndex&) { return true; });
}

void kill_unowned_processes_named(std::initializer_list<std::string_view> names) {
  kill_named_where(names, [](const ProcessEntry& process, const ProcessIndex& index) {
    return !owned_by_live_host(process, index);
  });
}

}  // namespace morvane::platform
