/*
 * Exercises run_link_opener with small shell scripts that the fixture writes into a temporary
 * folder. Where a test needs to know what the opener saw, the script writes it to a file that is
 * read after the call returns, which relies on the call waiting for the script. The other tests
 * look at the exit code or the error text.
 */
#include "platform/link_opener.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/environment.h"
#include "test_support/temp_dir.h"

namespace morvane::platform {
namespace {

class LinkOpenerTest : public ::testing::Test {
 protected:
  // The overlay is shared by the whole process, so values left in it would reach later tests.
  void TearDown() override { Environment::clear_overlay(); }

  // A stand-in opener: a shell script with `body`, which finds its output
  // file in $OUT.
  std::string tool(const std::string& body) {
    const auto path = dir_.path() / "opener";
    // The unnamed stream closes at the end of this statement; a script still open for writing
    // could be refused when it is started.
    std::ofstream(path) << "#!/bin/sh\nOUT=" << out().string() << "\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path.string();
  }

  std::filesystem::path out() const { return dir_.path() / "out"; }

  std::string output() const {
    std::ifstream file(out());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  test_support::TempDir dir_;
};

TEST_F(LinkOpenerTest, TheUrlArrivesAsTheOneArgumentWithNothingInterpreted) {
  const std::string url = "https://example.com/a b?q=$(touch pwned)&x=`id`;'\"|*";
  // The argument count is printed first, so a URL split at its space would give 2 instead of 1.
  auto exit = run_link_opener(tool(R"(printf '%s\n' "$#" "$1" > "$OUT")"), url);
  ASSERT_TRUE(exit) << exit.error();
  EXPECT_EQ(*exit, 0);
  EXPECT_EQ(output(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(LinkOpenerTest, ReportsHowTheOpenerEnded) {
  struct Case {
    const char* body;
    int exit;
  };
  // The last script ends its own shell with SIGTERM, signal 15, so the expected code is 143.
  const Case cases[] = {{"exit 0", 0}, {"exit 1", 1}, {"exit 4", 4}, {"kill -TERM $$", 128 + 15}};
  for (const auto& c : cases) {
    auto exit = run_link_opener(tool(c.body), "https://x.invalid");
    ASSERT_TRUE(exit) << c.body << ": " << exit.error();
    EXPECT_EQ(*exit, c.exit) << c.body;
  }
}

TEST_F(LinkOpenerTest, AnOpenerThatCannotStartGivesTheSystemsText) {
  auto missing = run_link_opener("morvane-no-such-opener", "https://x.invalid");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");

  // The file exists but has no execute bits, so the start fails for permission and not for a
  // missing file.
  const std::string path = tool("exit 0");
  ::chmod(path.c_str(), 0644);
  auto not_executable = run_link_opener(path, "https://x.invalid");
  ASSERT_FALSE(not_executable);
  EXPECT_EQ(not_executable.error(), "Permission denied");
}

TEST_F(LinkOpenerTest, TheOpenerGetsTheProcessEnvironmentButNotTheOverlay) {
  Environment::set_overlay("MORVANE_TEST_OVERLAY_ONLY", "credential");
  // HOME is set in both places, so the output shows which value the script received.
  Environment::set_overlay("HOME", "/overlay/home");
  auto exit = run_link_opener(
      tool(R"(printf '%s|%s|%s\n' "${MORVANE_TEST_OVERLAY_ONLY-unset}" "$HOME" "$PATH" > "$OUT")"),
      "https://x.invalid");
  ASSERT_TRUE(exit) << exit.error();
  EXPECT_EQ(output(), std::string("unset|") + std::getenv("HOME") + "|" + std::getenv("PATH") + "\n");
}

TEST_F(LinkOpenerTest, TheOpenerHoldsNoneOfTheHostsFilesOrStreams) {
  const int inherited = ::open("/dev/null", O_RDONLY);  // without O_CLOEXEC on purpose
  // A number below 3 would be a standard stream, which the opener has anyway.
  ASSERT_GE(inherited, 3);
  // $$ names the script's main shell, so the links show its streams and not the pipe that $(...)
  // gives to readlink.
  auto exit = run_link_opener(
      tool("if [ -e /proc/$$/fd/" + std::to_string(inherited) +
           " ]; then r=leaked; else r=closed; fi\n"
           "printf '%s\\n' $r $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2) > \"$OUT\""),
      "https://x.invalid");
  ::close(inherited);
  ASSERT_TRUE(exit) << exit.error();
  EXPECT_EQ(output(), "closed\n/dev/null\n/dev/null\n");
}

}  // namespace
}  // namespace morvane::platform
