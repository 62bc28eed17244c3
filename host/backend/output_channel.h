// The channel from a launch's output readers to the launch that waits for
// readiness. Unbounded, so a reader never blocks on it; once the launch
// stops listening, further lines are dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace morvane::backend {

struct BackendOutputLine {
  bool is_stderr = false;
  // Without its line end, not trimmed.
  std::string line;
};

class OutputChannel {
 public:
  void send(BackendOutputLine line);
  // Waits up to `timeout` for the next line.
  std::optional<BackendOutputLine> receive_for(std::chrono::milliseconds timeout);
  // Drops what is queued and everything sent later.
  void stop_listening();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<BackendOutputLine> queue_;
  bool listening_ = true;
};

}  // namespace morvane::backend
