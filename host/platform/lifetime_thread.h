// A thread that lives as long as the host. The kernel's parent-death signal
// of a child is tied to the thread that forked it, not to the process: a
// child forked here gets it exactly when the host ends, however it ends.
#pragma once

#include <functional>

#include "result.h"

namespace morvane::platform {

// Runs `task` on that thread and waits until it has run. The thread is
// started by the first call; the error is the system's text when it cannot
// be started.
Status run_on_lifetime_thread(const std::function<void()>& task);

}  // namespace morvane::platform
