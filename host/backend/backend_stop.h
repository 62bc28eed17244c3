// Stopping the backend's process tree: gently first, then by force once the
// grace period is over; and the sweep of leftover backend processes by the
// names of the backend's executables. Nothing here reports or logs.
#pragma once

#include <chrono>
#include <memory>

#include "platform/child_process.h"

namespace morvane::backend {

struct StopSettings {
  std::chrono::milliseconds cleanup_timeout{900};
  std::chrono::milliseconds grace{4'000};
  std::chrono::milliseconds grace_check{120};
};

// SIGTERM to the tree; when the child has not exited `grace` later (looked
// at every `grace_check`), SIGKILL to the tree and the child, and a wait.
// The child is released afterwards, and with it whatever still runs of
// its tree.
void stop_backend_child(std::unique_ptr<platform::ChildProcess> child, const StopSettings& settings);

// Kills every process of this user named like the backend, with its tree.
void kill_stale_backends();

// Kills those that no live host owns (a backend of a live host, this one
// or another, and everything below it are left alone), with their trees.
void kill_unowned_backends();

}  // namespace morvane::backend
