#include "backend/backend_state.h"

#include <gtest/gtest.h>

#include "backend/start_backend.h"
#include "platform/process_table.h"
#include "test_support/scripted_provisioning.h"
#include "test_support/standin.h"

namespace morvane::backend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test_support::eventually;
using test_support::process_alive;

class StopTest : public ::testing::Test {
 protected:
  // Short grace and checks, the real cleanup time-out.
  StopSettings settings_{900ms, 600ms, 20ms};

  std::unique_ptr<BackendState> started_state(const json& scenario = json::object()) {
    if (!scenario.empty()) standin_.scenario(scenario);
    auto state = std::make_unique<BackendState>(settings_);
    platform::Environment::set_overlay("MORVANE_BACKEND_BIN", test_support::standin_backend());
    test_support::ScriptedProvisioning provisioning;
    LaunchTimings timings;
    timings.ready_timeout = 10s;
    timings.ready_poll = 20ms;
    auto reply = ensure_backend_started(*state, provisioning, {HostFolders{data_.path(), data_.path()}, timings});
    // An ASSERT cannot be used in a function that returns a value, so a failed start is reported
    // here and the test goes on.
    EXPECT_TRUE(reply) << (reply ? "" : reply.error());
    return state;
  }

  pid_t backend_pid() const { return standin_.records("start").at(0)["pid"].get<pid_t>(); }

  // The kinds of what the stand-in saw, "request POST /path" for requests.
  std::vector<std::string> seen() const {
    // Records of other kinds, such as "start" and "listening", are dropped, so an expected list
    // names just requests and signals, in the order they were recorded.
    std::vector<std::string> events;
    std::ifstream file(standin_.record_path());
    for (std::string line; std::getline(file, line);) {
      const json record = json::parse(line);
      const std::string kind = record["kind"];
      if (kind == "request") {
        events.push_back("request " + record["method"].get<std::string>() + " " + record["path"].get<std::string>());
      } else if (kind == "signal") {
        events.push_back(record["signal"]);
      }
    }
    return events;
  }

  test_support::TempDir data_;
  test_support::Standin standin_;
};

TEST_F(StopTest, CleansUpThenStopsTheTreeAndForgetsIt) {
  auto state = started_state();
  const pid_t pid = backend_pid();
  // An immediate shutdown runs the whole stop on this thread, so the pid can be checked right
  // afterwards without waiting.
  state->shutdown(true);
  EXPECT_EQ(seen(), (std::vector<std::string>{"request POST /runtime/cleanup-temp", "SIGTERM"}));
  EXPECT_FALSE(process_alive(pid));
  auto running = state->lock_state();
  EXPECT_FALSE(running->child);
  EXPECT_FALSE(running->port);
}

TEST_F(StopTest, ALaterStopSendsNoRequestAndStopsNothing) {
  auto state = started_state();
  state->shutdown(true);
  // The first shutdown moved the child out and cleared the port. The later calls therefore skip
  // the cleanup request and have no child to signal; they only run the sweep by name.
  state->shutdown(true);
  state->shutdown(false);
  EXPECT_EQ(seen(), (std::vector<std::string>{"request POST /runtime/cleanup-temp", "SIGTERM"}));
}

TEST_F(StopTest, ABackendThatIgnoresSigtermIsKilledAfterTheGrace) {
  auto state = started_state({{"ignore_sigterm", true}});
  const pid_t pid = backend_pid();
  const auto began = std::chrono::steady_clock::now();
  state->shutdown(true);
  EXPECT_GE(std::chrono::steady_clock::now() - began, settings_.grace);
  // The ignored SIGTERM is still recorded, but the SIGKILL that ends the process cannot be caught
  // and so leaves no entry.
  EXPECT_EQ(seen(), (std::vector<std::string>{"request POST /runtime/cleanup-temp", "SIGTERM"}));
  EXPECT_FALSE(process_alive(pid));
}

TEST_F(StopTest, ACloseRequestDoesNotWaitForASlowCleanupOrTheStop) {
  auto state = started_state({{"cleanup_delay_ms", 5000}, {"ignore_sigterm", true}});
  const pid_t pid = backend_pid();
  const auto began = std::chrono::steady_clock::now();
  state->shutdown(false);
  const auto held = std::chrono::steady_clock::now() - began;
  // The cleanup answer would take 5000 ms, but the request gives up after the 900 ms time-out, so
  // the call returns at about that point; 850 ms leaves a little slack below it.
  EXPECT_GE(held, 850ms);
  EXPECT_LT(held, 2500ms);
  // The upper time limit would also admit a stop on this thread, about 900 + 600 = 1500 ms. That
  // the child, which ignores SIGTERM, is still alive shows that its grace period is running
  // elsewhere.
  EXPECT_TRUE(process_alive(pid));
  state->wait_for_stops();
  EXPECT_FALSE(process_alive(pid));
}

// "own_group" covers a grandchild that a signal sent only to the backend's process group would not
// reach.
class GrandchildStop : public StopTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(GrandchildStop, EndsTheWholeTree) {
  auto state = started_state(
      {{"startup", json::array({{{"spawn_grandchild", GetParam()}}, {{"ready", true}}})}});
  // The pid comes from the grandchild's own record, so that record has to exist before at(0) is
  // called.
  ASSERT_TRUE(eventually([&] { return !standin_.records("grandchild").empty(); }));
  const pid_t grandchild = standin_.records("grandchild").at(0)["pid"].get<pid_t>();
  ASSERT_TRUE(process_alive(grandchild));
  state->shutdown(false);
  state->wait_for_stops();
  EXPECT_TRUE(eventually([&] { return !process_alive(grandchild); }, 2s));
}

INSTANTIATE_TEST_SUITE_P(Groups, GrandchildStop, ::testing::Values("same_group", "own_group"));

TEST_F(StopTest, TheSweepEndsBackendsThatNoStateHolds) {
  const fs::path other_name = data_.path() / "morvane-backend-x86_64-unknown-linux-gnu";
  fs::copy_file(test_support::standin_backend(), other_name);
  std::vector<std::unique_ptr<platform::ChildProcess>> by_hand;
  for (const std::string& program : {test_support::standin_backend(), other_name.string(), std::string("/bin/sleep")}) {
    platform::ChildCommand command{program, {}, std::nullopt, platform::Environment::snapshot()};
    if (program == "/bin/sleep") command.args = {"60"};
    auto spawned = platform::spawn_child(command);
    ASSERT_TRUE(spawned) << spawned.error();
    by_hand.push_back(std::move(*spawned));
  }
  ASSERT_TRUE(eventually([&] { return standin_.records("listening").size() == 2; }));
  BackendState state(settings_);
  // This state never held a child, so shutdown goes straight to the sweep by name.
  state.shutdown(true);
  EXPECT_TRUE(eventually([&] { return by_hand[0]->has_exited() && by_hand[1]->has_exited(); }, 2s));
  // The sleep process is the control: its name is not one of the swept ones, so it must survive
  // and is ended by hand below.
  EXPECT_FALSE(by_hand[2]->has_exited());
  by_hand[2]->signal(SIGKILL);
  by_hand[2]->wait();
}

TEST_F(StopTest, APoisonedStateStopsNothing) {
  auto state = started_state();
  try {
    // The guard is destroyed while the exception unwinds, which is what marks the state lock as
    // poisoned.
    auto held = state->lock_state();
    throw std::runtime_error("a failure while the state lock is held");
  } catch (const std::runtime_error&) {
  }
  state->shutdown(true);
  // With a poisoned lock, shutdown reads no port and so sends no cleanup request, then returns
  // before it takes the child, so no signal goes out either.
  EXPECT_TRUE(seen().empty());
  EXPECT_TRUE(process_alive(backend_pid()));
}

}  // namespace
}  // namespace morvane::backend
