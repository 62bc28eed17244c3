// A child process that the host started: its process id, the process
// group it leads, and whether it has been reaped. A reaped child is never
// signalled again, since its id may belong to another process by then.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace morvane::platform {

class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Reaps the child if it has exited; never blocks.
  bool has_exited();
  // Blocks until the child has exited, then reaps it.
  void wait();
  // The wait status once reaped.
  std::optional<int> exit_status() const { return status_; }

  // Sends a signal to the child's whole process group, unless reaped.
  void signal_group(int signal_number);

 private:
  pid_t pid_;
  std::optional<int> status_;
};

}  // namespace morvane::platform
