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
  // Each reader opens its side before it starts and closes it at the end
  // of its stream.
  void open_sender();
  void close_sender();
  void send(BackendOutputLine line);
  // Waits up to `timeout` for the next line.
  std::optional<BackendOutputLine> receive_for(std::chrono::milliseconds timeout);
  // The next line until every sender has closed and its lines are taken,
  // or until `deadline`: a process that inherited the pipes can hold them
  // open long after the child.
  std::optional<BackendOutputLine> receive_remaining(std::chrono::steady_clock::time_point deadline);
  // Drops what is queued and everything sent later.
  void stop_listening();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<BackendOutputLine> queue_;
  int open_senders_ = 0;
  bool listening_ = true;
};

}  // namespace morvane::backend
