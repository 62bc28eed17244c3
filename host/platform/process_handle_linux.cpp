#include "platform/process_handle.h"

// This glibc's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <vector>

namespace morvane::platform {

std::optional<ProcessHandle> ProcessHandle::hold(const ProcessEntry& entry) {
  UniqueFd pidfd(::pidfd_open(entry.pid, 0));
  if (!pidfd) return std::nullopt;
  // Read after the pidfd was opened: the same start time shows that the
  // id still named the chosen process, and so does the pidfd.
  const auto now = read_process(entry.pid);
  if (!now || now->start_time != entry.start_time) return std::nullopt;
  return ProcessHandle(std::move(pidfd));
}

void ProcessHandle::signal(int signal_number) const {
  (void)::pidfd_send_signal(pidfd_.get(), signal_number, nullptr, 0);
}

void signal_processes(const std::vector<ProcessEntry>& processes, int signal_number) {
  std::vector<ProcessHandle> held;
  held.reserve(processes.size());
  for (const auto& process : processes) {
    if (auto handle = ProcessHandle::hold(process)) held.push_back(std::move(*handle));
  }
  for (const auto& handle : held) handle.signal(signal_number);
}

}  // namespace morvane::platform
