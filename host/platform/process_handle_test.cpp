/*
 * Checks that a handle taken from an earlier process reading reaches that very process and is
 * refused once the reading no longer fits. The cases start a real sleeping child, read its table
 * entry, and then call hold on that entry as read, with an altered start time, or after the child
 * has ended.
 */
#include "platform/process_handle.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "platform/child_process.h"
#include "platform/environment.h"

namespace morvane::platform {
namespace {

std::unique_ptr<ChildProcess> sleeper() {
  auto child = spawn_child({"/bin/sleep", {"60"}, std::nullopt, Environment::snapshot()});
  EXPECT_TRUE(child) << (child ? "" : child.error());
  return child ? std::move(*child) : nullptr;
}

TEST(ProcessHandle, SignalsTheProcessThatTheReadingNamed) {
  auto child = sleeper();
  ASSERT_TRUE(child);
  const auto entry = read_process(child->pid());
  ASSERT_TRUE(entry);
  const auto handle = ProcessHandle::hold(*entry);
  ASSERT_TRUE(handle);
  handle->signal(SIGKILL);
  child->wait();
  ASSERT_TRUE(child->exit_status());
  EXPECT_TRUE(WIFSIGNALED(*child->exit_status()));
  EXPECT_EQ(WTERMSIG(*child->exit_status()), SIGKILL);
}

// The pid read earlier now names another process: a later start.
TEST(ProcessHandle, HoldsNothingOnceThePidNamesAnotherProcess) {
  auto child = sleeper();
  ASSERT_TRUE(child);
  auto entry = read_process(child->pid());
  ASSERT_TRUE(entry);
  // The pid still belongs to the running child, so only the comparison of start times can make
  // hold refuse it.
  entry->start_time -= 1;
  EXPECT_FALSE(ProcessHandle::hold(*entry));
  EXPECT_FALSE(child->has_exited());
}

TEST(ProcessHandle, HoldsNothingOfAProcessThatIsGone) {
  auto child = sleeper();
  ASSERT_TRUE(child);
  const auto entry = read_process(child->pid());
  ASSERT_TRUE(entry);
  child->kill_tree_and_wait();
  EXPECT_FALSE(ProcessHandle::hold(*entry));
}

}  // namespace
}  // namespace morvane::platform
