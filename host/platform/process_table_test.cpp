/*
 * Compares the table's entry for the test process with what the system calls report, then races a
 * reader thread against children that are killed and reaped. The race is repeated because the
 * moment at which a process vanishes during a read cannot be chosen.
 */
#include "platform/process_table.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

extern char** environ;

namespace morvane::platform {
namespace {

TEST(ProcessTable, NamesThisProcessWithItsParentAndUser) {
  const auto table = list_processes();
  const auto self = std::find_if(table.begin(), table.end(), [](const auto& entry) { return entry.pid == ::getpid(); });
  ASSERT_NE(self, table.end());
  EXPECT_EQ(self->parent, ::getppid());
  EXPECT_EQ(self->real_uid, ::getuid());
  EXPECT_EQ(read_process(::getpid())->start_time, self->start_time);
  EXPECT_FALSE(command_line(::getpid()).empty());
}

// A process reaped between the open and the read of one of its files fails
// the read: its reader goes on with what it has.
TEST(ProcessTable, AProcessThatEndsWhileItIsReadIsLeftOut) {
  for (int round = 0; round < 100; ++round) {
    pid_t pid = 0;
    char program[] = "/bin/sleep";
    char seconds[] = "60";
    char* argv[] = {program, seconds, nullptr};
    ASSERT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    std::atomic<bool> reaped = false;
    std::atomic<bool> threw = false;
    std::thread reader([&] {
      try {
        // The results are dropped on purpose: during the race either answer is valid, and only an
        // exception counts.
        while (!reaped) {
          read_process(pid);
          command_line(pid);
        }
      } catch (...) {
        // An exception that left the thread's function would end the whole test program, so it is
        // carried out as a flag.
        threw = true;
      }
    });
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Set only after waitpid, so that the reads go on while the child passes from running to
    // zombie to gone.
    reaped = true;
    reader.join();
    ASSERT_FALSE(threw) << "round " << round;
    EXPECT_FALSE(read_process(pid));
    EXPECT_TRUE(command_line(pid).empty());
  }
}

}  // namespace
}  // namespace morvane::platform
