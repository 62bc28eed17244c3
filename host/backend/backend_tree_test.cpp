// The backend's whole process tree lives and dies with its host, and a start
// never ends what a live host owns.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "backend/loopback_http.h"
#include "backend/start_backend.h"
#include "test_support/scripted_provisioning.h"
#include "test_support/standin.h"

extern char** environ;

namespace morvane::backend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test_support::eventually;
using test_support::process_alive;
using test_support::still_runs;

// What real backends start: a worker from the backend's own file, and two
// grandchildren, one in its group and one in a session of its own.
const json kTreeScenario = {{"startup", json::array({{{"spawn_worker", true}},
                                                      {{"spawn_grandchild", "same_group"}},
                                                      {{"spawn_grandchild", "own_session"}},
                                                      {{"ready", true}}})}};

// A host stand-in started on its own, as a user starts a host: no guard of
// this process stands above it. It runs the stand-in backend.
class IndependentHost {
 public:
  explicit IndependentHost(const fs::path& program) {
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : platform::Environment::snapshot()) env_texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : env_texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string program_text = program.string();
    std::string backend = test_support::standin_backend();
    char* argv[] = {program_text.data(), backend.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    EXPECT_EQ(::posix_spawn(&pid_, program_text.c_str(), &quiet, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&quiet);
  }
  ~IndependentHost() {
    if (status_) return;
    ::kill(pid_, SIGKILL);
    wait();
  }
  IndependentHost(const IndependentHost&) = delete;
  IndependentHost& operator=(const IndependentHost&) = delete;

  void end(int signal_number) { ::kill(pid_, signal_number); }
  int wait() {
    int status = 0;
    while (!status_ && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    if (!status_) status_ = status;
    return *status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

class BackendTreeTest : public ::testing::Test {
 protected:
  BackendTreeTest() : state_(StopSettings{300ms, 500ms, 20ms}) {}
  ~BackendTreeTest() override { state_.shutdown(true); }

  Result<StartBackendReply> start() {
    platform::Environment::set_overlay("MORVANE_BACKEND_BIN", test_support::standin_backend());
    LaunchTimings timings;
    timings.ready_timeout = 10s;
    timings.ready_poll = 20ms;
    return ensure_backend_started(state_, provisioning_, {HostFolders{data_.path(), data_.path()}, timings});
  }

  // The backend, its worker and its two grandchildren, once all have started.
  std::vector<pid_t> started_tree() {
    EXPECT_TRUE(eventually([&] {
      return !standin_.records("listening").empty() && standin_.records("worker").size() == 1 &&
             standin_.records("grandchild").size() == 2;
    }));
    std::vector<pid_t> tree{standin_.records("start").at(0)["pid"].get<pid_t>()};
    for (const std::string kind : {"worker", "grandchild"}) {
      for (const auto& record : standin_.records(kind)) tree.push_back(record["pid"].get<pid_t>());
    }
    return tree;
  }

  bool answers_health(std::uint16_t port) {
    auto client = LoopbackClient::create(2s);
    if (!client) return false;
    auto answer = client->get(loopback_base_url(port) + "/health", 1 << 20);
    return answer && answer->status == 200;
  }

  test_support::TempDir data_;
  test_support::Standin standin_;
  test_support::ScriptedProvisioning provisioning_;
  BackendState state_;
};

// The signal sent to the host; SIGUSR1 makes the host stand-in fault for real.
class HostThatEnds : public BackendTreeTest, public ::testing::WithParamInterface<int> {};

TEST_P(HostThatEnds, TakesTheBackendsWholeTreeWithItAndTheNextStartWorks) {
  standin_.scenario(kTreeScenario);
  IndependentHost host(MORVANE_SPAWNING_HOST);
  const auto tree = started_tree();
  ASSERT_EQ(tree.size(), 4u);
  for (pid_t pid : tree) ASSERT_TRUE(process_alive(pid)) << pid;
  host.end(GetParam());
  EXPECT_EQ(WTERMSIG(host.wait()), GetParam() == SIGUSR1 ? SIGSEGV : GetParam());
  for (pid_t pid : tree) EXPECT_TRUE(eventually([&] { return !process_alive(pid); }, 5s)) << pid;

  auto reply = start();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->source, "custom_env");
  EXPECT_TRUE(answers_health(reply->port));
}

INSTANTIATE_TEST_SUITE_P(Ends, HostThatEnds, ::testing::Values(SIGKILL, SIGABRT, SIGUSR1), [](const auto& info) {
  return info.param == SIGUSR1 ? std::string("RealFault") : std::string(sigabbrev_np(info.param));
});

TEST_F(BackendTreeTest, AStartLeavesTheTreeOfAnotherHostUnderAnotherNameRunning) {
  standin_.scenario(kTreeScenario);
  const fs::path copy = data_.path() / "morvane-copy";
  fs::copy_file(MORVANE_SPAWNING_HOST, copy);
  fs::permissions(copy, fs::perms::owner_all);
  IndependentHost other(copy);
  const auto tree = started_tree();
  ASSERT_EQ(tree.size(), 4u);
  const auto other_port = standin_.records("listening").at(0)["port"].get<std::uint16_t>();

  auto reply = start();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_NE(reply->port, other_port);
  // It answers, so the start's sweep, which ran before, sent it no kill.
  EXPECT_TRUE(answers_health(other_port));
  for (pid_t pid : tree) EXPECT_TRUE(still_runs(pid)) << pid;
}

TEST_F(BackendTreeTest, ABackendThatExitsByItselfIsReapedAtOnce) {
  standin_.scenario({{"model", {{"downloads", json::array({{{"steps", 4}, {"exit_at_step", 1}}})}}}});
  auto reply = start();
  ASSERT_TRUE(reply) << reply.error();
  const pid_t backend = standin_.records("start").at(0)["pid"].get<pid_t>();
  auto client = LoopbackClient::create(2s);
  ASSERT_TRUE(client);
  const std::string base = loopback_base_url(reply->port);
  ASSERT_TRUE(client->post_empty(base + "/model/download?profile=f16_native"));
  // The backend ends while it would answer this one.
  (void)client->get(base + "/model/download/progress", 1 << 20);
  const auto exited = [&] {
    auto running = state_.lock_state();
    return running->child->has_exited();
  };
  // Its entry is looked at first: no query of the host reaps it in passing.
  EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(backend)) && exited(); }, 1s));
  auto running = state_.lock_state();
  ASSERT_TRUE(running->child->exit_status());
  EXPECT_TRUE(WIFEXITED(*running->child->exit_status()));
  EXPECT_EQ(WEXITSTATUS(*running->child->exit_status()), 0);
}

}  // namespace
}  // namespace morvane::backend
