#include "app/blocking_pool.h"

#include <thread>

namespace morvane::app {

void run_blocking(std::function<void()> job) { std::thread(std::move(job)).detach(); }

}  // namespace morvane::app
