#include "platform/child_process.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/environment.h"

namespace morvane::platform {
namespace {

using namespace std::chrono_literals;

bool running(pid_t pid) {
  // A zombie runs no more.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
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

class ChildOfAHostThatEnds : public ::testing::TestWithParam<int> {};

TEST_P(ChildOfAHostThatEnds, EndsWithIt) {
  auto host = spawn(MORVANE_SPAWNING_HOST, {"/bin/sleep", "60"});
  ASSERT_TRUE(host);
  const UniqueFd output = host->take_stdout();
  const pid_t child = std::stoi(first_line(output));
  ASSERT_TRUE(running(child));
  host->signal(GetParam());
  host->wait();
  EXPECT_TRUE(ends_within(child, 5s));
  if (running(child)) ::kill(child, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Signals, ChildOfAHostThatEnds, ::testing::Values(SIGKILL, SIGSEGV, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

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
