// A thread that lives as long as the host. It forks the host's children and
// reaps each one as soon as it exits, so that none stays a zombie under a
// host that runs on.
#pragma once

#include <sys/types.h>

#include <functional>

#include "result.h"

namespace morvane::platform {

// Forks on that thread and returns the child's pid. `become_child` runs in
// the child, which is a copy of a threaded process: it may only make system
// calls, and it must end in an exec or _exit. The thread is started by the
// first call; the error is the system's text.
Result<pid_t> fork_on_lifetime_thread(const std::function<void()>& become_child);

}  // namespace morvane::platform
