#include "backend/launch_backend.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <sstream>
#include <string>
#include <vector>

#include "log/host_log.h"
#include "test_support/standin.h"

namespace morvane::backend {
namespace {

using nlohmann::json;
using test_support::eventually;
using test_support::read_file;
using test_support::Standin;

class LaunchTest : public ::testing::Test {
 protected:
  // Long enough for megabytes of output; the time-out cases shorten it.
  std::chrono::milliseconds ready_timeout_{20'000};

  // Built on every call, so a test that changes ready_timeout_ before launching gets its own
  // value.
  LaunchContext context() const {
    LaunchTimings timings;
    timings.ready_timeout = ready_timeout_;
    timings.ready_poll = std::chrono::milliseconds(50);
    return LaunchContext{HostFolders{data_dir_.path(), resources_.path()}, timings};
  }

  Result<LaunchedBackend> launch(const json& startup) {
    standin_.scenario({{"startup", startup}});
    return launch_backend_process(context(), standin_.spec());
  }

  std::filesystem::path backend_log() const { return data_dir_.path() / "logs" / "backend.log"; }

  // The backend log's lines of one tag, without the tag.
  std::vector<std::string> log_lines(const std::string& tag) const {
    std::vector<std::string> lines;
    std::istringstream text(read_file(backend_log()));
    const std::string prefix = "[" + tag + "] ";
    for (std::string line; std::getline(text, line);) {
      // Matches the tag only at the start of a line, so a tag inside a message does not count. A
      // line with nothing after the tag is kept as an empty string.
      if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
  }

  // Takes the first start on record, which is enough because these tests read it after a single
  // launch. at(0) throws if the child never came up.
  pid_t standin_pid() const { return standin_.records("start").at(0)["pid"].get<pid_t>(); }
  int listening_port() const { return standin_.records("listening").at(0)["port"].get<int>(); }

  test_support::TempDir data_dir_;
  test_support::TempDir resources_;
  Standin standin_;
};

std::string ready_line(const std::string& port) {
  return R"({"event":"backend-ready","port":)" + port + "}";
}

struct ReadyCase {
  std::string name;
  json startup;
  // The port the launch reports: "bound" for the one the stand-in listens on.
  std::string port;
};

class ReadinessSuccess : public LaunchTest, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(ReadinessSuccess, TakesThePortTheEventsGive) {
  auto launched = launch(GetParam().startup);
  ASSERT_TRUE(launched) << launched.error();
  const int expected = GetParam().port == "bound" ? listening_port() : std::stoi(GetParam().port);
  EXPECT_EQ(launched->port, expected);
  // A successful launch leaves the child running. It is killed with its tree and then waited for,
  // so that no process outlives the case.
  launched->child->signal_tree(SIGKILL);
  launched->child->wait();
}

// In the noise case every line before the last must be passed over: an event on stderr, a name in
// the wrong letter case, port 70000, which is above the 16-bit limit of 65535, and valid JSON
// followed by " x". Taking one of them would give port 1, 2 or 3, or an error, instead of the
// bound one. The starting event's port 9000 counts only where the ready event brings none.
INSTANTIATE_TEST_SUITE_P(
    Events, ReadinessSuccess,
    ::testing::Values(
        ReadyCase{"ReadyWithItsPort", json::array({{{"ready", true}}}), "bound"},
        ReadyCase{"StartingPortUsedByReadyWithout",
                  json::array({{{"stdout", R"({"event":"backend-starting","port":9000})"}},
                               {{"stdout", R"({"event":"backend-ready"})"}}}),
                  "9000"},
        ReadyCase{"ReadyPortWinsOverStarting",
                  json::array({{{"stdout", R"({"event":"backend-starting","port":9000})"}},
                               {{"stdout", ready_line("{port}")}}}),
                  "bound"},
        ReadyCase{"PortZero", json::array({{{"stdout", ready_line("0")}}}), "0"},
        ReadyCase{"SpacesAroundTheEvent", json::array({{{"stdout", " \t" + ready_line("{port}") + "  "}}}),
                  "bound"},
        ReadyCase{"PairForm", json::array({{{"stdout", R"(["backend-ready",{port}])"}}}), "bound"},
        ReadyCase{"NoiseBeforeReady",
                  json::array({{{"stdout", "loading {n}"}, {"times", 3}},
                               {{"stderr", R"({"event":"backend-ready","port":1})"}},
                               {{"stdout", R"({"event":"Backend-Ready","port":2})"}},
                               {{"stdout", R"({"event":"backend-ready","port":70000})"}},
                               {{"stdout", ready_line("3") + " x"}},
                               {{"ready", true}}}),
                  "bound"}),
    [](const auto& info) { return info.param.name; });

// None of the four lines is a usable ready event, so the wait runs its full 1.5 seconds. The three
// with text come back in the error, while the line of blanks is left out.
TEST_F(LaunchTest, IgnoredEventsEndInTheTimeOutWithTheRecentLines) {
  ready_timeout_ = std::chrono::milliseconds(1500);
  auto launched = launch(json::array({{{"stderr", R"({"event":"backend-ready","port":1})"}},
                                      {{"stdout", R"({"event":"Backend-Ready","port":2})"}},
                                      {{"stdout", "   "}},
                                      {{"stdout", R"({"event":"backend-ready","port":70000})"}}}));
  ASSERT_FALSE(launched);
  const std::string head = "Timeout aguardando evento backend-ready no stdout.\nLogs recentes:\n";
  ASSERT_EQ(launched.error().substr(0, head.size()), head);
  // Each stream keeps its order; how the two readers interleave is theirs.
  std::vector<std::string> out_lines;
  std::vector<std::string> err_lines;
  // Splits the recent lines by stream before comparing, since a fixed order across both streams
  // would make the test fail by chance.
  std::istringstream recent(launched.error().substr(head.size()));
  for (std::string line; std::getline(recent, line);) {
    (line.rfind("\t[stdout] ", 0) == 0 ? out_lines : err_lines).push_back(line);
  }
  EXPECT_EQ(out_lines, (std::vector<std::string>{"\t[stdout] {\"event\":\"Backend-Ready\",\"port\":2}",
                                                 "\t[stdout] {\"event\":\"backend-ready\",\"port\":70000}"}));
  EXPECT_EQ(err_lines, (std::vector<std::string>{"\t[stderr] {\"event\":\"backend-ready\",\"port\":1}"}));
  EXPECT_FALSE(test_support::process_alive(standin_pid()));
}

// With no output at all the error carries a fixed sentence in place of the recent lines.
TEST_F(LaunchTest, ASilentChildTimesOutAndIsEnded) {
  ready_timeout_ = std::chrono::milliseconds(1500);
  auto launched = launch(json::array());
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(),
            "Timeout aguardando evento backend-ready no stdout.\nLogs recentes:\nsem logs de inicializacao");
  EXPECT_FALSE(test_support::process_alive(standin_pid()));
}

// The second starting event has no port and thereby cancels the 9000 of the first. If the older
// port were kept, the launch would succeed with 9000.
TEST_F(LaunchTest, ReadyWithoutAnyPortFailsAndEndsTheChild) {
  auto launched = launch(json::array({{{"stdout", R"({"event":"backend-starting","port":9000})"}},
                                      {{"stdout", R"({"event":"backend-starting"})"}},
                                      {{"stdout", R"({"event":"backend-ready"})"}}}));
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), "backend-ready recebido sem porta no payload.");
  EXPECT_FALSE(test_support::process_alive(standin_pid()));
}

TEST_F(LaunchTest, AnEarlyExitGivesItsCodeAndTheLastFortyLines) {
  // The pauses only keep the two streams' lines in a known order.
  auto launched = launch(json::array({{{"stdout", "line {n}"}, {"times", 30}},
                                      {{"stdout", " \t "}},
                                      {{"sleep_ms", 100}},
                                      {{"stderr", "  problem {n}  "}, {"times", 20}},
                                      {{"sleep_ms", 300}},
                                      {{"exit", 3}}}));
  ASSERT_FALSE(launched);
  std::string expected = "Backend encerrou antes de ficar pronto (status: exit code: 3).\nLogs recentes:";
  for (int n = 11; n <= 30; ++n) expected += "\n\t[stdout] line " + std::to_string(n);
  for (int n = 1; n <= 20; ++n) expected += "\n\t[stderr] problem " + std::to_string(n);
  EXPECT_EQ(launched.error(), expected);
}

// The exit is often seen before the readers have passed on the last lines,
// which are the ones that tell why the backend ended.
TEST_F(LaunchTest, AnExitRightAfterTheOutputStillEndsWithItsLastFortyLines) {
  std::string expected = "Backend encerrou antes de ficar pronto (status: exit code: 3).\nLogs recentes:";
  // Of fifty lines the last forty are 11 to 50.
  for (int n = 11; n <= 50; ++n) expected += "\n\t[stdout] line " + std::to_string(n);
  // The loss of late lines would depend on timing, so one good start proves little; a hundred
  // starts give the race many chances to show.
  for (int start = 1; start <= 100; ++start) {
    auto launched = launch(json::array({{{"stdout", "line {n}"}, {"times", 50}}, {{"exit", 3}}}));
    ASSERT_FALSE(launched);
    ASSERT_EQ(launched.error(), expected) << "start " << start;
  }
}

// An exit code of 0 is a failure as well when it comes before the ready event.
TEST_F(LaunchTest, ASilentExitHasNoStartUpLines) {
  auto launched = launch(json::array({{{"exit", 0}}}));
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(),
            "Backend encerrou antes de ficar pronto (status: exit code: 0).\nLogs recentes:\nsem logs de inicializacao");
}

// The program is missing, so the spawn itself fails and there is no child to end. The message
// names the launch source and the program and ends with the system's reason.
TEST_F(LaunchTest, AMissingProgramCannotStart) {
  auto spec = standin_.spec();
  spec.program = (data_dir_.path() / "no such backend").string();
  auto launched = launch_backend_process(context(), spec);
  ASSERT_FALSE(launched);
  EXPECT_EQ(launched.error(), "Falha ao iniciar backend (custom_env) com '" + spec.program +
                                  "': No such file or directory");
}

// The file's bytes give four lines: "a" without its carriage return, "b" with the invalid byte FF
// replaced by U+FFFD, an empty line, and "c\rd", whose carriage return stays because no line feed
// follows it. Text without a final line feed is logged when the stream ends.
TEST_F(LaunchTest, TheBackendLogKeepsEveryLineInItsForm) {
  test_support::write_file(data_dir_.path() / "bytes", "a\r\nb\xFF\n\r\nc\rd\n");
  test_support::write_file(data_dir_.path() / "tail", "tail");
  auto launched = launch(json::array({{{"stdout_file", (data_dir_.path() / "bytes").string()}},
                                      {{"stderr", ""}},
                                      {{"ready", true}},
                                      {{"sleep_ms", 200}},
                                      {{"stdout", "after the launch"}},
                                      {{"stdout_file", (data_dir_.path() / "tail").string()}},
                                      {{"exit", 0}}}));
  ASSERT_TRUE(launched) << launched.error();
  launched->child->wait();
  // The child's exit does not mean that the readers are done. "tail" is the last thing written, so
  // once it is in the log the stdout lines before it are there too.
  ASSERT_TRUE(eventually([&] { return !log_lines("stdout").empty() && log_lines("stdout").back() == "tail"; }));
  const std::string ready = ready_line(std::to_string(launched->port));
  EXPECT_EQ(log_lines("stdout"), (std::vector<std::string>{"a", "b\xEF\xBF\xBD", "", "c\rd", ready,
                                                           "after the launch", "tail"}));
  EXPECT_EQ(log_lines("stderr"), std::vector<std::string>{""});
  const auto spec = standin_.spec();
  EXPECT_EQ(log_lines("host"),
            (std::vector<std::string>{"starting backend source=custom_env program=" + spec.program +
                                          " args=--host 127.0.0.1 --port 0 cwd=" + spec.cwd->string(),
                                      "runtime handshake accepted schema=legacy version=unknown target=unknown"}));
  EXPECT_NE(read_file(backend_log()).find("\n[stderr] \n"), std::string::npos);
}

TEST_F(LaunchTest, EachLineAlsoReachesTheHostLog) {
  test_support::TempDir host_log_dir;
  // Installed before the launch so that the child's first lines already find it.
  ASSERT_TRUE(log::install_host_log(host_log_dir.path(), "host.log"));
  auto launched = launch(json::array({{{"stderr", "warned"}}, {{"stdout", "told"}}, {{"ready", true}}}));
  ASSERT_TRUE(launched) << launched.error();
  const auto host_log = host_log_dir.path() / "host.log";
  // The stream decides the level: stderr is logged as WARN and stdout as INFO. The two readers
  // work on their own, so neither the moment nor the order of the lines is fixed.
  EXPECT_TRUE(eventually([&] {
    const std::string text = read_file(host_log);
    return text.find("[morvane_backend][WARN] warned\n") != std::string::npos &&
           text.find("[morvane_backend][INFO] told\n") != std::string::npos;
  }));
  launched->child->signal_tree(SIGKILL);
  launched->child->wait();
}

TEST_F(LaunchTest, ALogThatCannotBeOpenedDoesNotStopTheLaunch) {
  // A plain file named "logs" keeps the folder from being created, so the log cannot be opened.
  test_support::write_file(data_dir_.path() / "logs", "a file where the folder should be");
  auto launched = launch(json::array({{{"stdout", "hello"}}, {{"ready", true}}}));
  ASSERT_TRUE(launched) << launched.error();
  const json environment = standin_.records("start").at(0)["env"];
  // Without a log there is no path to pass on, and the variable is left out rather than set to an
  // empty value.
  EXPECT_FALSE(environment.contains("MORVANE_BACKEND_LOG_FILE"));
  launched->child->signal_tree(SIGKILL);
  launched->child->wait();
}

// Three megabytes on each stream are far more than a pipe holds, so the child would hang before
// its ready event if either stream were left unread. The data also has a NUL byte, which must not
// cut the line, and a lone C3, which is not valid UTF-8 before an "x".
TEST_F(LaunchTest, AnyBytesOnTheOutputAreLoggedAndNeverBlock) {
  std::string huge(3 * 1024 * 1024, 'x');
  huge[10] = '\0';
  huge[20] = '\xC3';
  test_support::write_file(data_dir_.path() / "huge", huge + "\n");
  test_support::write_file(data_dir_.path() / "endless", std::string(2 * 1024 * 1024, 'y'));
  auto launched = launch(json::array({{{"stdout_file", (data_dir_.path() / "huge").string()}},
                                      {{"stderr_file", (data_dir_.path() / "huge").string()}},
                                      {{"ready", true}},
                                      {{"sleep_ms", 300}},
                                      {{"stdout_file", (data_dir_.path() / "endless").string()}},
                                      {{"exit", 0}}}));
  ASSERT_TRUE(launched) << launched.error();
  launched->child->wait();
  // The three lines are the huge one, the ready event and the endless one, which has no line feed
  // and so appears only at the end of the stream.
  ASSERT_TRUE(eventually([&] { return log_lines("stdout").size() == 3; }));
  std::string decoded = huge;
  // The one invalid byte becomes the three bytes of U+FFFD. The NUL at index 10 stays as it is.
  decoded.replace(20, 1, "\xEF\xBF\xBD");
  EXPECT_EQ(log_lines("stdout")[0], decoded);
  EXPECT_EQ(log_lines("stdout")[2], std::string(2 * 1024 * 1024, 'y'));
}

TEST_F(LaunchTest, TheChildGetsItsEnvironmentAndNoHandlesOfTheHost) {
  // Stands for a value that the host itself was started with. The spec has no code payload, so the
  // child must not see it: an inherited version would pass for a payload that is not there.
  platform::Environment::set_overlay("MORVANE_BACKEND_CODE_VERSION", "inherited");
  // Opened without O_CLOEXEC, so a plain fork and exec would hand it to the child. It stays open
  // during the launch to show that the spawn holds it back.
  platform::UniqueFd inheritable(::open("/dev/null", O_RDONLY));
  auto launched = launch(json::array({{{"ready", true}}}));
  ASSERT_TRUE(launched) << launched.error();
  const json start = standin_.records("start").at(0);
  const json environment = start["env"];
  EXPECT_EQ(environment["MORVANE_RUNTIME_LAUNCH_SOURCE"], "custom_env");
  EXPECT_EQ(environment["MORVANE_RESOURCES_DIR"], resources_.path().string());
  EXPECT_EQ(environment["MORVANE_BACKEND_LOG_FILE"], backend_log().string());
  EXPECT_EQ(environment["PYTHONUTF8"], "1");
  EXPECT_FALSE(environment.contains("MORVANE_BACKEND_CODE_VERSION"));
  EXPECT_EQ(start["argv"], json({standin_.spec().program, "--host", "127.0.0.1", "--port", "0"}));
  EXPECT_EQ(start["cwd"], standin_.spec().cwd->string());
  // Only the standard streams reach the child, standard input on
  // /dev/null, whatever the host itself holds open.
  EXPECT_EQ(start["inherited_fds"], json({0, 1, 2}));
  std::error_code error;
  // Read while the child is still alive, since its /proc entry goes away once it has been killed
  // and waited for.
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(standin_pid()) + "/fd/0", error), "/dev/null");
  launched->child->signal_tree(SIGKILL);
  launched->child->wait();
}

}  // namespace
}  // namespace morvane::backend
