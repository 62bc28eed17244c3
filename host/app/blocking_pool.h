// Where long, blocking work of a command runs so that the main thread
// never waits for it.
#pragma once

#include <functional>

namespace morvane::app {

// Each job gets a thread of its own; jobs are rare (backend starts) and may
// take minutes.
void run_blocking(std::function<void()> job);

// Jobs run one after another on one thread, in the order given, so that
// commands on the same files never overtake each other.
void run_in_order(std::function<void()> job);

}  // namespace morvane::app
