/*
 * Checks the installed facility by the lines in the log file, the returned status and the exit
 * code of a process that ends while logging. The first test compares target, level and text in
 * order, and the hour against UTC. The second blocks the log folder with a plain file; the last
 * races a detached logging thread against end_process in child processes.
 */
#include "log/host_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>
#include <spdlog/spdlog.h>

#include "test_support/files.h"
#include "test_support/temp_dir.h"

namespace morvane::log {
namespace {

using test_support::read_file;

// Pins the time zone far from UTC for one test.
class TokyoTime {
 public:
  TokyoTime() {
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
  }
  ~TokyoTime() {
    ::unsetenv("TZ");
    ::tzset();
  }
};

TEST(HostLog, WritesInfoAndAboveInUtcWithTheLineFormat) {
  TokyoTime tokyo;
  test_support::TempDir dir;
  // Neither folder exists yet, so installing must create both levels.
  const auto logs = dir.path() / "com.morvane.desktop" / "logs";
  ASSERT_TRUE(install_host_log(logs, "Morvane.log").ok());
  const std::time_t before = std::time(nullptr);
  spdlog::info("hello {}", 1);
  spdlog::warn("careful");
  spdlog::error("broken");
  spdlog::debug("hidden debug");
  spdlog::trace("hidden trace");
  host_logger("morvane_backend")->info("from the backend");
  host_logger("morvane_backend")->debug("hidden too");

  // No flush is needed before reading, since the loggers flush at info and above.
  const std::string text = read_file(logs / "Morvane.log");
  const std::regex line(R"(\[(\d{4})-(\d{2})-(\d{2})\]\[(\d{2}):(\d{2}):(\d{2})\]\[([a-z_]+)\]\[([A-Z]+)\] (.*))");
  std::vector<std::string> seen;
  std::istringstream lines(text);
  for (std::string entry; std::getline(lines, entry);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(entry, match, line)) << entry;
    seen.push_back(match[7].str() + " " + match[8].str() + " " + match[9].str());
    // UTC, not Tokyo's +9 hours.
    std::tm first{}, last{};
    const std::time_t after = std::time(nullptr);
    gmtime_r(&before, &first);
    gmtime_r(&after, &last);
    const int hour = std::stoi(match[4]);
    // Two hours are allowed because the run may cross a full hour: a record from 13:59:59 may be
    // checked after 14:00:00. Tokyo time would show 22 or 23 and fail.
    EXPECT_TRUE(hour == first.tm_hour || hour == last.tm_hour) << entry;
  }
  const std::vector<std::string> expected = {
      "morvane INFO hello 1", "morvane WARN careful", "morvane ERROR broken",
      "morvane_backend INFO from the backend"};
  EXPECT_EQ(seen, expected);
}

TEST(HostLog, AFolderThatCannotBeCreatedDoesNotStopTheHost) {
  test_support::TempDir dir;
  // create_directories fails on the plain file, the sink cannot open a file below it, and only
  // standard output is installed.
  std::ofstream(dir.path() / "logs") << "a file where the folder should be";
  EXPECT_TRUE(install_host_log(dir.path() / "logs", "Morvane.log").ok());
  spdlog::info("still logging to standard output");
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "logs"));
}

// The backend's output pumps and the blocking jobs are detached: one may be
// logging while the process ends, after the registry of loggers is gone.
TEST(HostLogDeathTest, AThreadStillLoggingWhenTheProcessEndsDoesNotCrashIt) {
  // The threadsafe style runs the test program anew for the death test instead of only forking a
  // process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::TempDir dir;
  for (int run = 0; run < 20; ++run) {
    EXPECT_EXIT(
        {
          if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
          if (!install_host_log(dir.path(), "ending.log").ok()) std::abort();
          std::thread([] {
            // The logger is looked up on each turn, so the end may fall within the registry lookup
            // as well as within a write.
            for (;;) host_logger("morvane_backend")->info("still talking");
          }).detach();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          end_process(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "run " << run;
  }
}

}  // namespace
}  // namespace morvane::log
