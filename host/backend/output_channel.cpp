#include "backend/output_channel.h"

namespace morvane::backend {

void OutputChannel::send(BackendOutputLine line) {
  {
    std::lock_guard lock(mutex_);
    if (!listening_) return;
    queue_.push_back(std::move(line));
  }
  arrived_.notify_one();
}

std::optional<BackendOutputLine> OutputChannel::receive_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, timeout, [this] { return !queue_.empty(); })) return std::nullopt;
  BackendOutputLine line = std::move(queue_.front());
  queue_.pop_front();
  return line;
}

void OutputChannel::stop_listening() {
  std::lock_guard lock(mutex_);
  listening_ = false;
  queue_.clear();
}

}  // namespace morvane::backend
