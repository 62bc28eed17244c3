#include "backend/start_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "platform/process_guard.h"
#include "platform/process_table.h"
#include "provisioning/payload_state.h"
#include "test_support/scripted_provisioning.h"
#include "test_support/standin.h"

namespace morvane::backend {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Environment;
using test_support::process_alive;
using test_support::ScriptedProvisioning;
using test_support::Standin;

// The whole answer for a child that ended before it was ready without having logged anything. The
// code is part of the text: early_exit(1) holds "exit code: 1".
std::string early_exit(int code) {
  return "Backend encerrou antes de ficar pronto (status: exit code: " + std::to_string(code) +
         ").\nLogs recentes:\nsem logs de inicializacao";
}

// The answer when the ready event arrives without a port. The child need not have exited for this,
// unlike with early_exit.
constexpr const char* kNoPort = "backend-ready recebido sem porta no payload.";

class StartTest : public ::testing::Test {
 protected:
  StartTest() : state_(StopSettings{std::chrono::milliseconds(300), std::chrono::milliseconds(500),
                                    std::chrono::milliseconds(20)}) {}
  // The destructor's body runs before any member is destroyed, so a child left over from the test
  // is dealt with while its folders still exist.
  ~StartTest() override { state_.shutdown(true); }

  LaunchContext context() const {
    LaunchTimings timings;
    // With a look every 20 ms, about 150 looks fit into the 3000 ms that a child has to become
    // ready.
    timings.ready_timeout = std::chrono::milliseconds(3000);
    timings.ready_poll = std::chrono::milliseconds(20);
    return LaunchContext{HostFolders{data_.path(), resources_.path()}, timings};
  }

  // The context is built anew for each call, but state_ is the same one; that is how a second
  // start can find the first one's child and answer "reused".
  Result<StartBackendReply> start() { return ensure_backend_started(state_, provisioning_, context()); }

  void use_custom_backend() { Environment::set_overlay("MORVANE_BACKEND_BIN", test_support::standin_backend()); }

  // The stand-in fails its first `count` starts by exiting with code 1.
  void fail_first_starts(int count) {
    // Each start is a new process, so the count of starts has to live in a file. With a count of
    // 2, the first and second start exit and the third one runs.
    standin_.scenario({{"fail_first_starts",
                        {{"count", count}, {"counter_file", (standin_.dir() / "starts").string()}}}});
  }

  // The source given here is what the reply shows when this spec's own launch succeeds; a retry or
  // a rollback puts its own source in its place.
  provisioning::BackendLaunchSpec provisioned(std::string source = "runtime_on_demand_cache") const {
    auto spec = standin_.spec();
    spec.launch_source = std::move(source);
    return spec;
  }

  // The version names both the folder and the record. A pending payload is a candidate still on
  // trial; the active payloads in these tests are made with pending set to false. The folder is
  // only named here, not created.
  provisioning::BackendCodeSelection payload(const std::string& version, bool pending) const {
    return {data_.path() / "runtime" / "backend-code" / version,
            {version, 1, 1, "x86_64-unknown-linux-gnu", {"pytorch_cuda"}, std::string(64, 'c'),
             "backend_code_remote"},
            pending};
  }

  // The pending payload is what brings in the second attempt, the rejection and the rollback when
  // the launch fails.
  provisioning::BackendLaunchSpec with_candidate(const std::string& version) const {
    auto spec = provisioned();
    spec.code_payload = payload(version, true);
    return spec;
  }

  std::vector<json> starts() const { return standin_.records("start"); }
  // Gives 0 when no child is held. To kill, 0 means the caller's whole process group, so a test
  // that signals this pid must first know that a start succeeded.
  pid_t running_pid() {
    auto running = state_.lock_state();
    return running->child ? running->child->pid() : 0;
  }
  // Where a refused candidate leaves its record. Tests look for this file to tell a rejection from
  // a mere retry.
  fs::path rejected(const std::string& version) const {
    return data_.path() / "runtime" / "backend-code" / "rejected" / (version + ".json");
  }

  test_support::TempDir data_;
  test_support::TempDir resources_;
  Standin standin_;
  ScriptedProvisioning provisioning_;
  BackendState state_;
};

TEST_F(StartTest, TwoStartsAtOnceLaunchOnceAndShareThePort) {
  use_custom_backend();
  // The explicit policy gives each start a thread of its own. The default policy could put off
  // both calls until get(), and they would then run one after the other.
  auto first = std::async(std::launch::async, [&] { return start(); });
  auto second = std::async(std::launch::async, [&] { return start(); });
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  // Either thread may be the one that launches, so the two sources are compared without regard to
  // order.
  std::multiset<std::string> sources{a->source, b->source};
  EXPECT_EQ(sources, (std::multiset<std::string>{"custom_env", "reused"}));
  EXPECT_EQ(a->port, b->port);
  EXPECT_EQ(a->base_url, "http://127.0.0.1:" + std::to_string(a->port));
  EXPECT_EQ(a->backend_code_version, std::nullopt);
  EXPECT_EQ(starts().size(), 1u);
  // A working custom program is launched without asking provisioning for a runtime.
  EXPECT_EQ(provisioning_.runtime_calls, 0);
}

TEST_F(StartTest, ABackendKilledByHandIsForgottenAndStartedAgain) {
  use_custom_backend();
  auto first = start();
  ASSERT_TRUE(first) << first.error();
  const pid_t killed = running_pid();
  ::kill(killed, SIGKILL);
  // The signal takes effect some time after kill returns, so the next start waits until the state
  // can see the exit. The lock is taken anew for each look and is free in between. The child
  // object stays in the state after the process has died, which is why it can be read here.
  ASSERT_TRUE(test_support::eventually([&] {
    auto running = state_.lock_state();
    return running->child->has_exited();
  }));
  auto second = start();
  ASSERT_TRUE(second) << second.error();
  // A source of "reused" would mean that the dead child had been handed out again.
  EXPECT_EQ(second->source, "custom_env");
  EXPECT_NE(running_pid(), killed);
  for (const auto& request : standin_.records("request")) EXPECT_NE(request["pid"], killed);
}

TEST_F(StartTest, TheActiveVersionComesWithTheReply) {
  // The version in the reply is taken from the active payload that provisioning reports; the
  // launch spec is given no payload in this test.
  provisioning_.active = std::optional(payload("1.0.0", false));
  provisioning_.then_spec(provisioned());
  auto reply = start();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->source, "runtime_on_demand_cache");
  EXPECT_EQ(reply->backend_code_version, "1.0.0");
}

TEST_F(StartTest, ACandidateThatFailsOnceIsRetried) {
  // The first start exits with code 1 and the second, with the same candidate, runs. One failure
  // is not enough for a rejection record.
  fail_first_starts(1);
  provisioning_.then_spec(with_candidate("1.1.0"));
  auto reply = start();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->source, "backend_code_candidate_retry");
  EXPECT_EQ(starts().size(), 2u);
  EXPECT_FALSE(fs::exists(rejected("1.1.0")));
}

TEST_F(StartTest, ACandidateThatFailsTwiceIsRejectedAndRolledBack) {
  // Starts one and two are the candidate and its retry, and both exit; start three runs the active
  // 1.0.0.
  fail_first_starts(2);
  provisioning_.active = std::optional(payload("1.0.0", false));
  provisioning_.then_spec(with_candidate("1.1.0"));
  auto reply = start();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->source, "backend_code_rollback");
  EXPECT_EQ(reply->backend_code_version, "1.0.0");
  // Stops the test on a wrong count, because the next lines index into the records.
  ASSERT_EQ(starts().size(), 3u);
  EXPECT_EQ(starts()[1]["env"]["MORVANE_BACKEND_CODE_VERSION"], "1.1.0");
  EXPECT_EQ(starts()[2]["env"]["MORVANE_BACKEND_CODE_VERSION"], "1.0.0");
  // The rejection file holds the candidate's own record, byte for byte as the state serializer
  // writes it.
  EXPECT_EQ(test_support::read_file(rejected("1.1.0")),
            *provisioning::serialize_payload_state(with_candidate("1.1.0").code_payload->record));
  // The retry and the rollback make do with the runtime that was already provided and do not ask
  // for another.
  EXPECT_EQ(provisioning_.runtime_calls, 1);
}

// Two ways to have nothing to go back to: no active payload at all, or an active one of the very
// version that has just failed twice.
struct NoRollbackCase {
  std::string name;
  std::optional<std::string> active_version;
};

class CandidateWithoutRollback : public StartTest, public ::testing::WithParamInterface<NoRollbackCase> {};

TEST_P(CandidateWithoutRollback, AnswersBothErrorsAndRejectsTheCandidate) {
  // The ready event lacks its port, so each start fails although the child has announced itself.
  standin_.scenario({{"startup", json::array({{{"stdout", R"({"event":"backend-ready"})"}}})}});
  if (GetParam().active_version) provisioning_.active = std::optional(payload(*GetParam().active_version, false));
  provisioning_.then_spec(with_candidate("1.1.0"));
  auto reply = start();
  ASSERT_FALSE(reply);
  // Both attempts give the same message here, so it appears once on each side of the retry text.
  EXPECT_EQ(reply.error(), std::string(kNoPort) + "\n\nRetry do payload candidato tambem falhou: " + kNoPort);
  EXPECT_EQ(starts().size(), 2u);
  EXPECT_TRUE(fs::is_regular_file(rejected("1.1.0")));
  // A missing port does not lead to a request for a fresh runtime. An early exit does, as
  // ACandidateThatExitsTwiceLeadsToAFreshRuntime shows with two calls.
  EXPECT_EQ(provisioning_.runtime_calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Rollback, CandidateWithoutRollback,
                         ::testing::Values(NoRollbackCase{"NoActivePayload", std::nullopt},
                                           NoRollbackCase{"ActiveIsTheCandidatesVersion", "1.1.0"}),
                         [](const auto& info) { return info.param.name; });

// An error while reading the active payload counts as having none: the candidate and its retry
// make two starts, and no third follows.
TEST_F(StartTest, AFailingActivePayloadReadMeansNoRollback) {
  standin_.scenario({{"startup", json::array({{{"stdout", R"({"event":"backend-ready"})"}}})}});
  provisioning_.active = make_error("Estado do payload de backend invalido 'x': y");
  provisioning_.then_spec(with_candidate("1.1.0"));
  auto reply = start();
  ASSERT_FALSE(reply);
  EXPECT_EQ(starts().size(), 2u);
}

// With no active payload to return to, the two early exits lead to a second request to
// provisioning. Its spec is the third start, which runs because the scenario fails only two.
TEST_F(StartTest, ACandidateThatExitsTwiceLeadsToAFreshRuntime) {
  fail_first_starts(2);
  provisioning_.then_spec(with_candidate("1.1.0"));
  provisioning_.then_spec(provisioned("runtime_on_demand_download"));
  auto reply = start();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->source, "runtime_on_demand_download");
  EXPECT_EQ(provisioning_.runtime_calls, 2);
  EXPECT_TRUE(fs::is_regular_file(rejected("1.1.0")));
}

// The failing starts are counted across both programs: the custom one takes the first, the
// provisioned one the second.
struct BrokenRuntimeCase {
  std::string name;
  int failing_starts;
  bool provisioning_fails;
  std::string expected;  // the source, or the message after the first error
};

class BrokenCustomBackend : public StartTest, public ::testing::WithParamInterface<BrokenRuntimeCase> {};

TEST_P(BrokenCustomBackend, IsFollowedByAProvisionedRuntime) {
  use_custom_backend();
  fail_first_starts(GetParam().failing_starts);
  if (GetParam().provisioning_fails) {
    provisioning_.then_error("Runtime on-demand sem origem configurada.");
  } else {
    provisioning_.then_spec(provisioned());
  }
  auto reply = start();
  // Provisioning is asked once in every case, even when the runtime it gave fails as well.
  EXPECT_EQ(provisioning_.runtime_calls, 1);
  if (reply) {
    EXPECT_EQ(reply->source, GetParam().expected);
  } else {
    // The custom program's own error stays in front, so the answer tells why provisioning was
    // tried at all.
    EXPECT_EQ(reply.error(), early_exit(1) + GetParam().expected);
  }
}

// In RuntimeFailsToo both starts exit with code 1, so early_exit(1) appears twice in the answer,
// before and after the text about the runtime.
INSTANTIATE_TEST_SUITE_P(
    Recovery, BrokenCustomBackend,
    ::testing::Values(
        BrokenRuntimeCase{"RuntimeStarts", 1, false, "runtime_on_demand_cache"},
        BrokenRuntimeCase{"ProvisioningFails", 1, true,
                          "\n\nFalha no bootstrap do runtime on-demand: Runtime on-demand sem origem configurada."},
        BrokenRuntimeCase{"RuntimeFailsToo", 2, false,
                          "\n\nRuntime on-demand obtido, mas backend ainda falhou ao iniciar: " + early_exit(1)}),
    [](const auto& info) { return info.param.name; });

// No custom program is set, so there is no earlier error to put in front: provisioning's message
// comes back unchanged, and it is not asked again.
TEST_F(StartTest, AProvisioningMessageWithoutMarkerIsTheAnswer) {
  provisioning_.then_error("Manifesto de runtime on-demand nao possui entrada para target 'x'.");
  auto reply = start();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Manifesto de runtime on-demand nao possui entrada para target 'x'.");
  EXPECT_EQ(provisioning_.runtime_calls, 1);
}

TEST_F(StartTest, TheShippedProvisioningNeedsARuntimeManifest) {
  // Nothing listens on port 1 of the loopback address.
  Environment::set_overlay("MORVANE_BACKEND_RUNTIME_MANIFEST_URL", "http://127.0.0.1:1/manifest.json");
  auto shipped = provisioning::production_backend_provisioning(
      shell::AppHandle(std::make_shared<shell::StateRegistry>(), nullptr));
  auto reply = ensure_backend_started(state_, *shipped, context());
  ASSERT_FALSE(reply);
  // Only the beginning is compared, since the rest of the message tells how the connection failed.
  EXPECT_TRUE(reply.error().starts_with(
      "Runtime on-demand nao configurado: manifesto 'backend-runtime-manifest.json' nao encontrado no app. Erro "
      "remoto: Falha ao baixar manifesto de runtime em 'http://127.0.0.1:1/manifest.json': "))
      << reply.error();
}

// Both values are functions because they depend on paths, such as the fixture's temporary folder,
// that are not yet known when the case list is built.
struct CustomPathCase {
  std::string name;
  std::function<std::string(const fs::path& scratch)> program;  // the value of MORVANE_BACKEND_BIN
  std::function<std::string(const std::string& program)> expected;  // a source or a message
};

class CustomBackendPath : public StartTest, public ::testing::WithParamInterface<CustomPathCase> {};

TEST_P(CustomBackendPath, LaunchesOrAnswersAndLeavesNothingBehind) {
  // This text in an answer shows that the start went on to provisioning. Where it is missing, the
  // custom program was launched or its launch error was final.
  provisioning_.then_error("Nenhum runtime roteirizado.");
  const std::string program = GetParam().program(data_.path());
  Environment::set_overlay("MORVANE_BACKEND_BIN", program);
  auto reply = start();
  const std::string expected = GetParam().expected(program);
  EXPECT_EQ(reply ? reply->source : reply.error(), expected);
  if (!reply) {
    for (const auto& started : starts()) EXPECT_FALSE(process_alive(started["pid"].get<pid_t>()));
  }
}

std::string copy_of_standin(const fs::path& folder) {
  fs::create_directories(folder);
  const auto copy = folder / "morvane-backend";
  fs::copy_file(test_support::standin_backend(), copy);
  return copy.string();
}

// A folder exists and is therefore tried, and its launch error is the answer. A missing path, or
// one with the byte 0xFF that no UTF-8 text can hold, is passed over and provisioning answers
// alone. A program that exits at once gives both messages, the early exit first.
INSTANTIATE_TEST_SUITE_P(
    Paths, CustomBackendPath,
    ::testing::Values(
        CustomPathCase{"AFolder", [](const fs::path& scratch) { return scratch.string(); },
                       [](const std::string& program) {
                         return "Falha ao iniciar backend (custom_env) com '" + program + "': Permission denied";
                       }},
        CustomPathCase{"ARelativePath",
                       [](const fs::path&) {
                         return fs::relative(test_support::standin_backend(), fs::current_path()).string();
                       },
                       [](const std::string&) { return std::string("custom_env"); }},
        CustomPathCase{"APathWithSpaces",
                       [](const fs::path& scratch) { return copy_of_standin(scratch / "with some spaces"); },
                       [](const std::string&) { return std::string("custom_env"); }},
        CustomPathCase{"AProgramThatExitsAtOnce", [](const fs::path&) { return std::string("/bin/true"); },
                       [](const std::string&) {
                         return early_exit(0) + "\n\nFalha no bootstrap do runtime on-demand: Nenhum runtime roteirizado.";
                       }},
        CustomPathCase{"APathThatDoesNotExist",
                       [](const fs::path& scratch) { return (scratch / "missing").string(); },
                       [](const std::string&) { return std::string("Nenhum runtime roteirizado."); }},
        CustomPathCase{"NotUnicode", [](const fs::path&) { return std::string("/bin/tr\xFFue"); },
                       [](const std::string&) { return std::string("Nenhum runtime roteirizado."); }}),
    [](const auto& info) { return info.param.name; });

// An absent value means that the variable is not set, which differs from one set to empty text:
// the file fills in the first and leaves the second alone.
struct CredentialCase {
  std::string name;
  std::optional<std::string> file;
  std::optional<std::string> runtime_bearer;  // in the host before the start
  std::optional<std::string> model_bearer;
  std::optional<std::string> child_runtime;   // what the child and provisioning see
  std::optional<std::string> child_model;
};

class DownloadCredential : public StartTest, public ::testing::WithParamInterface<CredentialCase> {};

TEST_P(DownloadCredential, FillsOnlyAbsentVariablesAndNeverTheProcessEnvironment) {
  const auto& c = GetParam();
  if (c.file) test_support::write_file(resources_.path() / "installer" / "download-bearer.txt", *c.file);
  if (c.runtime_bearer) Environment::set_overlay("MORVANE_BACKEND_RUNTIME_BEARER", *c.runtime_bearer);
  if (c.model_bearer) Environment::set_overlay("MORVANE_MODEL_DOWNLOAD_BEARER", *c.model_bearer);
  std::optional<std::string> seen_by_provisioning;
  // Runs in the middle of start(), so it sees the environment as provisioning finds it, with the
  // file's value already filled in.
  provisioning_.then([&] {
    seen_by_provisioning = Environment::get("MORVANE_BACKEND_RUNTIME_BEARER");
    return Result<provisioning::BackendLaunchSpec>(provisioned());
  });
  auto reply = start();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(seen_by_provisioning, c.child_runtime);
  const json environment = starts().at(0)["env"];
  // Keeps a variable the child did not have apart from one it had with empty text.
  auto child_value = [&](const char* name) {
    return environment.contains(name) ? std::optional(environment[name].get<std::string>()) : std::nullopt;
  };
  EXPECT_EQ(child_value("MORVANE_BACKEND_RUNTIME_BEARER"), c.child_runtime);
  EXPECT_EQ(child_value("MORVANE_MODEL_DOWNLOAD_BEARER"), c.child_model);
  // The overlay and the file's value reach provisioning and the child, yet getenv finds neither
  // variable, even in the cases where the test itself set them through the overlay.
  EXPECT_EQ(std::getenv("MORVANE_BACKEND_RUNTIME_BEARER"), nullptr);
  EXPECT_EQ(std::getenv("MORVANE_MODEL_DOWNLOAD_BEARER"), nullptr);
}

// The file's " tok\n" is trimmed to "tok". In OneSetToEmptyText the runtime variable keeps its ""
// while the model variable gets "tok"; a file of blanks trims to nothing and sets neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadCredential,
    ::testing::Values(CredentialCase{"BothAbsent", " tok\n", std::nullopt, std::nullopt, "tok", "tok"},
                      CredentialCase{"OneSetToEmptyText", " tok\n", "", std::nullopt, "", "tok"},
                      CredentialCase{"BlankFile", " \n\t", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                      CredentialCase{"NoFile", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                      CredentialCase{"BothSet", " tok\n", "a", "b", "a", "b"}),
    [](const auto& info) { return info.param.name; });

// An exception that passes while the state lock is held spoils the lock for later users. It is
// thrown during provisioning, after the start has read the state and before it records the child,
// so the launch itself still happens.
TEST_F(StartTest, AChildThatCannotBeRecordedIsStopped) {
  provisioning_.then([&] {
    try {
      auto running = state_.lock_state();
      throw std::runtime_error("a failure while the state lock is held");
    } catch (const std::runtime_error&) {
    }
    return Result<provisioning::BackendLaunchSpec>(provisioned());
  });
  auto reply = start();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Falha ao atualizar estado do backend.");
  // A child that the state cannot hold would have no owner, so it must be gone by the time the
  // error is returned.
  EXPECT_FALSE(process_alive(starts().at(0)["pid"].get<pid_t>()));
  auto again = start();
  ASSERT_FALSE(again);
  // This start fails at its first look at the state, hence a different message from the one
  // before.
  EXPECT_EQ(again.error(), "Falha ao acessar estado do backend.");
}

TEST_F(StartTest, AStartThatFinishesAfterTheCloseBeganStopsItsChild) {
  provisioning_.then([&] {
    // Closing during provisioning puts the shutdown between the start's first look at the state
    // and the recording of its child.
    state_.shutdown(false);
    return Result<provisioning::BackendLaunchSpec>(provisioned());
  });
  auto reply = start();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Falha ao atualizar estado do backend.");
  EXPECT_FALSE(process_alive(starts().at(0)["pid"].get<pid_t>()));
  // The state can still be locked after a shutdown, unlike after the exception in the test above,
  // and it holds no child.
  EXPECT_EQ(running_pid(), 0);
}

TEST_F(StartTest, BackendsThatAnEndedHostLeftAreEndedBeforeALaunch) {
  // The shell that starts the first one ends at once, and then its guard
  // is killed: no live host holds the backend any more.
  auto orphaning = platform::spawn_child(
      {"/bin/sh", {"-c", "\"$0\" > /dev/null 2>&1 & echo $!", test_support::standin_backend()}, std::nullopt,
       Environment::snapshot()});
  ASSERT_TRUE(orphaning) << orphaning.error();
  // The second backend belongs to this test process, which is alive, so the clean-up before the
  // launch must spare it.
  auto owned = platform::spawn_child({test_support::standin_backend(), {}, std::nullopt, Environment::snapshot()});
  ASSERT_TRUE(owned) << owned.error();
  (*orphaning)->wait();
  // Both must have written their record before the pids can be told apart.
  ASSERT_TRUE(test_support::eventually([&] { return standin_.records("listening").size() == 2; }));
  const auto listening = standin_.records("listening");
  const pid_t own = (*owned)->pid();
  // The two may begin to listen in either order, so the orphan is whichever pid is not our own
  // child's.
  const pid_t orphan = listening.at(0)["pid"].get<pid_t>() == own ? listening.at(1)["pid"].get<pid_t>()
                                                                   : listening.at(0)["pid"].get<pid_t>();
  const auto below_guard = platform::read_process(orphan);
  ASSERT_TRUE(below_guard);
  // Makes sure that the parent really is a guard before it is killed; a wrong pid here would end
  // some unrelated process.
  ASSERT_TRUE(platform::process_guard::guard_mark(below_guard->parent));
  ::kill(below_guard->parent, SIGKILL);
  (*orphaning).reset();
  // When the guard dies, the system gives the orphan a new parent. The changed parent shows that
  // the guard is gone while the orphan itself still runs.
  ASSERT_TRUE(test_support::eventually([&] {
    const auto now = platform::read_process(orphan);
    return now && now->parent != below_guard->parent;
  }));
  use_custom_backend();
  auto reply = start();
  ASSERT_TRUE(reply) << reply.error();
  // The orphan's end is awaited for up to two seconds, since it need not be complete when the
  // start returns.
  EXPECT_TRUE(test_support::eventually([&] { return !process_alive(orphan); }, std::chrono::seconds(2)));
  EXPECT_FALSE((*owned)->has_exited());
  (*owned)->signal(SIGKILL);
  (*owned)->wait();
}

// The start lock is spoiled in the same way as the state lock above, but it is taken to put starts
// in order and has its own message. The start is refused and not run without that order.
TEST_F(StartTest, APoisonedStartLockRefusesTheStart) {
  try {
    auto held = state_.lock_start();
    throw std::runtime_error("a start failed");
  } catch (const std::runtime_error&) {
  }
  auto reply = start();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Falha ao serializar inicializacao do backend.");
}

}  // namespace
}  // namespace morvane::backend
