/*
 * Checks the exit texts on hand-built wait statuses, without a child process.
 */
#include "backend/readiness_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

namespace morvane::backend {
namespace {

TEST(ExitStatusText, NamesTheCodeOrTheSignal) {
  EXPECT_EQ(describe_exit_status(3 << 8), "exit code: 3");
  EXPECT_EQ(describe_exit_status(255 << 8), "exit code: 255");
  EXPECT_EQ(describe_exit_status(SIGKILL), "signal: 9 (SIGKILL)");
  // The 0x80 bit marks a core dump and must not change the text.
  EXPECT_EQ(describe_exit_status(SIGSEGV | 0x80), "signal: 11 (SIGSEGV)");
}

}  // namespace
}  // namespace morvane::backend
