// The host's one piece of shared state: the running backend child and its
// port, behind the state lock, and the start lock that serialises starts.
// A thread that needs both takes the start lock first; the state lock is
// held only for short sections, never across a launch, a wait, an HTTP
// request or a stop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "backend/backend_stop.h"
#include "platform/child_process.h"
#include "poisonable_mutex.h"

namespace morvane::backend {

struct RunningBackend {
  std::unique_ptr<platform::ChildProcess> child;
  std::optional<std::uint16_t> port;
};

class BackendState {
 public:
  class StateAccess {
   public:
    StateAccess(PoisonableMutex::Guard guard, RunningBackend& running)
        : guard_(std::move(guard)), running_(running) {}
    bool poisoned() const { return guard_.poisoned(); }
    RunningBackend* operator->() { return &running_; }
    RunningBackend& operator*() { return running_; }

   private:
    PoisonableMutex::Guard guard_;
    RunningBackend& running_;
  };

  explicit BackendState(StopSettings stop_settings = {}) : stop_settings_(stop_settings) {}
  ~BackendState() { wait_for_stops(); }
  BackendState(const BackendState&) = delete;
  BackendState& operator=(const BackendState&) = delete;

  StateAccess lock_state() { return StateAccess(state_lock_.lock(), running_); }
  PoisonableMutex::Guard lock_start() { return start_lock_.lock(); }

  // Stops the backend. A close request (immediate false) leaves the slow
  // steps to a background thread; destroy and exit do everything at once.
  void shutdown(bool immediate);

  // True once a stop has begun: the application is closing, and a start
  // that finishes now must not record its child. Read under the state lock.
  bool closing() const { return closing_.load(); }

  // Stops a child that was never recorded (a start that finished too late),
  // as one of the stops that `wait_for_stops` waits for.
  void stop_unrecorded(std::unique_ptr<platform::ChildProcess> child);

  // For the final exit: waits for stops still running on other threads, at
  // most for their grace period and the forced stop after it.
  void wait_for_stops();

 private:
  class StopInFlight;
  void stop_in_background(std::unique_ptr<platform::ChildProcess> child);

  PoisonableMutex state_lock_;
  RunningBackend running_;
  PoisonableMutex start_lock_;
  const StopSettings stop_settings_;
  std::atomic<bool> closing_{false};
  std::mutex stops_mutex_;
  std::condition_variable stops_done_;
  int stops_running_ = 0;
};

}  // namespace morvane::backend
