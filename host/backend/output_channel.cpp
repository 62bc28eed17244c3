/*
 * Passes lines from sending threads to a receiver through one queue under a mutex, with a
 * condition variable to wake the waiter. The count of open senders lets receive_remaining end
 * early; receive_for ignores it.
 */
#include "backend/output_channel.h"

namespace morvane::backend {

void OutputChannel::open_sender() {
  std::lock_guard lock(mutex_);
  ++open_senders_;
}

void OutputChannel::close_sender() {
  {
    std::lock_guard lock(mutex_);
    --open_senders_;
  }
  // The drain also waits for the count to reach 0, so a close must wake it although no line was
  // queued.
  arrived_.notify_all();
}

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

std::optional<BackendOutputLine> OutputChannel::receive_remaining(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_until(lock, deadline, [this] { return !queue_.empty() || open_senders_ == 0; })) {
    return std::nullopt;
  }
  // Empty here means that the last sender closed.
  if (queue_.empty()) return std::nullopt;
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
