#include "platform/child_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/process_table.h"
#include "test_support/temp_dir.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;

bool running(pid_t pid) {
  // A zombie runs no more.
  const std::string text = proc_text(pid, "stat");
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

bool ends_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (running(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::unique_ptr<ChildProcess> spawn(const std::string& program, std::vector<std::string> args) {
  auto child = spawn_child({program, std::move(args), std::nullopt, Environment::snapshot()});
  EXPECT_TRUE(child) << (child ? "" : child.error());
  return child ? std::move(*child) : nullptr;
}

std::string first_line(const UniqueFd& fd) {
  std::string line;
  char c = 0;
  while (::read(fd.get(), &c, 1) == 1 && c != '\n') line += c;
  return line;
}

TEST(ChildProcess, OutlivesTheThreadThatStartedIt) {
  std::unique_ptr<ChildProcess> child;
  std::thread([&] { child = spawn("/bin/sleep", {"60"}); }).join();
  ASSERT_TRUE(child);
  // Had the child been tied to that thread, its end would have killed it.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(child->has_exited());
  child->signal(SIGKILL);
  child->wait();
}

// A tree as programs make them: a grandchild in a session of its own, one
// whose parent ended at once (a daemon), one in the child's group, and the
// child itself, which ignores SIGTERM. Their pids go to the file named by
// the first argument, the child's last.
constexpr const char* kTree = R"(
  setsid sleep 60 & echo $! >> "$0"
  (sleep 60 & echo $! >> "$0")
  sleep 60 & echo $! >> "$0"
  trap '' TERM
  echo $$ >> "$0"
  exec sleep 60)";

std::vector<pid_t> pids_in(const std::filesystem::path& file, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    std::ifstream lines(file);
    std::vector<pid_t> pids;
    for (pid_t pid = 0; lines >> pid;) pids.push_back(pid);
    if (pids.size() >= count || std::chrono::steady_clock::now() > deadline) return pids;
    std::this_thread::sleep_for(10ms);
  }
}

// The signal sent to the host; SIGUSR1 makes the host stand-in fault for real.
class ChildOfAHostThatEnds : public ::testing::TestWithParam<int> {};

TEST_P(ChildOfAHostThatEnds, EndsWithItWithItsWholeTree) {
  test_support::TempDir dir;
  const auto pid_file = dir.path() / "pids";
  auto host = spawn(MORVANE_SPAWNING_HOST, {"/bin/sh", "-c", kTree, pid_file.string()});
  ASSERT_TRUE(host);
  const UniqueFd output = host->take_stdout();
  const pid_t child = std::stoi(first_line(output));
  const auto tree = pids_in(pid_file, 4);
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree.back(), child);
  for (pid_t pid : tree) ASSERT_TRUE(running(pid)) << pid;
  host->signal(GetParam());
  host->wait();
  ASSERT_TRUE(host->exit_status());
  EXPECT_EQ(WTERMSIG(*host->exit_status()), GetParam() == SIGUSR1 ? SIGSEGV : GetParam());
  for (pid_t pid : tree) {
    EXPECT_TRUE(ends_within(pid, 5s)) << pid;
    if (running(pid)) ::kill(pid, SIGKILL);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, ChildOfAHostThatEnds, ::testing::Values(SIGKILL, SIGABRT, SIGUSR1, SIGSEGV, SIGTERM),
                         [](const auto& info) {
                           if (info.param == SIGUSR1) return std::string("RealFault");
                           return std::string(sigabbrev_np(info.param));
                         });

// This process's children, each as pid and state: the guard, running or a
// zombie that nothing reaped.
std::vector<std::pair<pid_t, std::string>> own_children() {
  std::vector<std::pair<pid_t, std::string>> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string text = proc_text(std::stoi(name), "stat");
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    if (parent == ::getpid()) children.emplace_back(std::stoi(name), state);
  }
  return children;
}

TEST(ChildProcess, LettingGoOfAChildEndsItsWholeTreeAndLeavesNoZombie) {
  test_support::TempDir dir;
  const auto pid_file = dir.path() / "pids";
  auto child = spawn("/bin/sh", {"-c", kTree, pid_file.string()});
  ASSERT_TRUE(child);
  const auto tree = pids_in(pid_file, 4);
  ASSERT_EQ(tree.size(), 4u);
  for (pid_t pid : tree) ASSERT_TRUE(running(pid)) << pid;
  child.reset();
  for (pid_t pid : tree) {
    EXPECT_TRUE(ends_within(pid, 5s)) << pid;
    if (running(pid)) ::kill(pid, SIGKILL);
  }
  // The guard ends after the last of the tree, and must be reaped then too.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!own_children().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(own_children(), (std::vector<std::pair<pid_t, std::string>>{}));
}

TEST(ChildProcess, AChildThatExitsIsReportedWithItsStatusAndLeavesNoZombie) {
  auto child = spawn("/bin/sh", {"-c", "exit 3"});
  ASSERT_TRUE(child);
  child->wait();
  ASSERT_TRUE(child->exit_status());
  EXPECT_TRUE(WIFEXITED(*child->exit_status()));
  EXPECT_EQ(WEXITSTATUS(*child->exit_status()), 3);
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(child->pid())));
}

TEST(ChildProcess, AProgramThatCannotRunIsTheSystemsText) {
  auto child = spawn_child({"/nonexistent/program", {}, std::nullopt, Environment::snapshot()});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(), "No such file or directory");
}

TEST(ChildProcess, AMissingWorkingFolderIsTheSystemsText) {
  auto child = spawn_child({"/bin/true", {}, std::filesystem::path("/nonexistent/folder"), Environment::snapshot()});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(), "No such file or directory");
}

}  // namespace
}  // namespace morvane::platform
