// Where long, blocking work of a command runs so that the main thread
// never waits for it. Each job gets a thread of its own; jobs are rare
// (backend starts) and may take minutes.
#pragma once

#include <functional>

namespace morvane::app {

void run_blocking(std::function<void()> job);

}  // namespace morvane::app
