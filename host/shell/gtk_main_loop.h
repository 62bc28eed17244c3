// Hands work to the main thread, where every toolkit call happens.
#pragma once

#include <functional>

namespace morvane::shell {

// Queues `task` on the main loop, from any thread. It runs only when the
// main loop next iterates, never on the calling thread: not even once the
// loop has ended, when another thread could otherwise take the loop's
// context and run the task itself.
void on_main_loop(std::function<void()> task);

}  // namespace morvane::shell
