// A process held by a pidfd from the moment it was chosen. A process id
// read from /proc may pass to another process before a signal is sent; a
// signal through the handle reaches the chosen process or nothing.
#pragma once

#include <optional>

#include "platform/process_table.h"
#include "platform/unique_fd.h"

namespace morvane::platform {

class ProcessHandle {
 public:
  // The process that `entry` describes, or nothing once it has gone (its
  // id then names another process, or none).
  static std::optional<ProcessHandle> hold(const ProcessEntry& entry);

  // Fails silently for a process that has ended meanwhile.
  void signal(int signal_number) const;

 private:
  explicit ProcessHandle(UniqueFd pidfd) : pidfd_(std::move(pidfd)) {}

  UniqueFd pidfd_;
};

// Holds each process now and signals each afterwards.
void signal_processes(const std::vector<ProcessEntry>& processes, int signal_number);

}  // namespace morvane::platform
