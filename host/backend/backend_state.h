// The host's one piece of shared state: the running backend child and its
// port, behind the state lock, and the start lock that serialises starts.
// A thread that needs both takes the start lock first; the state lock is
// held only for short sections, never across a launch, a wait, an HTTP
// request or a stop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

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

  StateAccess lock_state() { return StateAccess(state_lock_.lock(), running_); }
  PoisonableMutex::Guard lock_start() { return start_lock_.lock(); }

  // Stops the backend. A close request (immediate false) leaves the slow
  // steps to a background thread; destroy and exit do everything at once.
  void shutdown(bool immediate);

 private:
  PoisonableMutex state_lock_;
  RunningBackend running_;
  PoisonableMutex start_lock_;
};

}  // namespace morvane::backend
