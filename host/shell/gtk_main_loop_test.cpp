#include "shell/gtk_main_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace morvane::shell {
namespace {

// After the main loop has ended (the window is gone, the exit handlers
// run), a worker's reply must still wait for the main thread instead of
// touching the toolkit from the worker.
TEST(MainLoopTask, QueuedFromAWorkerWhileNoLoopRunsItRunsOnlyOnTheMainThread) {
  std::optional<std::thread::id> ran_on;
  std::thread worker([&] { on_main_loop([&] { ran_on = std::this_thread::get_id(); }); });
  worker.join();
  EXPECT_FALSE(ran_on) << "the task ran on the worker that queued it";
  while (!ran_on && g_main_context_iteration(nullptr, FALSE)) {
  }
  ASSERT_TRUE(ran_on);
  EXPECT_EQ(*ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace morvane::shell
