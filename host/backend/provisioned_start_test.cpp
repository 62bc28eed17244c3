// The backend start with nothing but manifests: a runtime archive built
// around the stand-in backend and signed code payloads on the loopback
// distribution server, installed, launched, accepted by the handshake and
// activated; and the recoveries of the start procedure around them.
#include <gtest/gtest.h>

#include "backend/backend_state.h"
#include "backend/start_backend.h"
#include "platform/environment.h"
#include "provisioning/on_demand_provisioning.h"
#include "provisioning/on_demand_runtime.h"
#include "provisioning/payload_state.h"
#include "test_support/code_payloads.h"
#include "test_support/files.h"
#include "test_support/provisioning_doubles.h"
#include "test_support/runtime_archives.h"
#include "test_support/standin.h"
#include "test_support/temp_dir.h"

namespace morvane::backend {
namespace {

namespace fs = std::filesystem;
using platform::Environment;
using provisioning::OnDemandProvisioning;
using provisioning::ProgressSink;
using provisioning::ProvisioningContext;
using provisioning::read_payload_state;
using provisioning::runtime_install_dir;
using test_support::OrderedJson;
using test_support::payload_archive;
using test_support::payload_manifest;
using test_support::read_file;
using test_support::RecordingSink;

// One run of the host: its state and its provisioning, stopped at the end.
class HostRun {
 public:
  HostRun(const fs::path& data, const fs::path& resources, ProgressSink& progress, const std::string& key)
      : folders_{data, resources},
        state_(StopSettings{std::chrono::milliseconds(300), std::chrono::milliseconds(500),
                            std::chrono::milliseconds(20)}),
        provisioning_(ProvisioningContext{data, resources, progress, key}) {}
  // Ends this run's backend, so a test that opens a second run on the same folders closes the
  // first one's scope before it.
  ~HostRun() { state_.shutdown(true); }

  // Calls on one run share its state and provisioning objects, which lets a second call answer
  // "reused". Another HostRun on the same folders has only the files on disk to go by.
  Result<StartBackendReply> start() {
    LaunchTimings timings;
    timings.ready_timeout = std::chrono::milliseconds(5000);
    timings.ready_poll = std::chrono::milliseconds(20);
    return ensure_backend_started(state_, provisioning_, LaunchContext{folders_, timings});
  }

 private:
  HostFolders folders_;
  BackendState state_;
  OnDemandProvisioning provisioning_;
};

class ProvisionedStart : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so the two folders must stay ahead of the
  // server and the publishers, and the key ahead of payloads: those constructors take the earlier
  // members.
  ProvisionedStart()
      : server(served.path()),
        runtimes(served.path(), folders.path() / "backend-runtime-manifest.json", server),
        payloads(served.path(), server, key) {
    Environment::set_overlay("MORVANE_BACKEND_CODE_MANIFEST_URL", payloads.manifest_url());
    // Read once here; publish_runtime puts these bytes into the runtime archive.
    executable = read_file(test_support::standin_backend());
  }

  fs::path data() const { return folders.path() / "data"; }
  fs::path resources() const { return folders.path() / "resources"; }
  fs::path cache() const { return data() / "runtime/backend-code"; }
  // The same layout holds under the data and the resource folder, so a test can move an installed
  // runtime from one to the other.
  fs::path installed(const fs::path& root) const {
    return runtime_install_dir(root, "2.0.0", "x86_64-unknown-linux-gnu");
  }
  std::string backend_log() const { return read_file(data() / "logs/backend.log"); }

  void publish_runtime() { runtimes.publish("2.0.0", test_support::runtime_entries(executable)); }
  // The returned object is built directly in the caller's variable, so the destructor's shutdown
  // runs once, at the end of the caller's scope.
  HostRun host() { return HostRun(data(), resources(), progress, key.public_key_text()); }

  // One entry per recorded launch, failed tries included. A launch without the variable gives an
  // empty text instead of an error.
  std::vector<std::string> started_versions() const {
    std::vector<std::string> versions;
    for (const auto& start : standin.records("start")) {
      versions.push_back(start["env"].value("MORVANE_BACKEND_CODE_VERSION", ""));
    }
    return versions;
  }
  // Covers the whole test, earlier runs included; a test that wants one run's requests notes the
  // count before it and compares the rest.
  std::vector<std::string> requested_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  test_support::TempDir served;
  test_support::TempDir folders;
  test_support::DistributionServer server;
  test_support::RuntimePublisher runtimes;
  test_support::CodeSigningKey key;
  test_support::CodePublisher payloads;
  test_support::Standin standin;
  RecordingSink progress;
  std::string executable;
};

// What provisioning asks for when runtime and payload are already installed: manifests and a
// signature, but no archive. The order is part of the comparison.
const std::vector<std::string> kManifestRequests = {"/manifests/backend-runtime-manifest.json",
                                                    "/manifests/backend-code-manifest.json",
                                                    "/manifests/backend-code-manifest.json.sig"};

// Three starts on the same folders: the first downloads, the second finds the running process, and
// the third, in a new run, launches what the first one installed.
TEST_F(ProvisionedStart, DownloadedThenReusedThenFoundAgainByTheNextRun) {
  publish_runtime();
  payloads.publish("1.1.0", test_support::valid_payload_archive("1.1.0"));
  {
    HostRun run = host();
    auto first = run.start();
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->source, "runtime_on_demand_download");
    EXPECT_EQ(first->backend_code_version, "1.1.0");
    EXPECT_EQ(read_payload_state(cache() / "active.json")->version, "1.1.0");

    const auto started = standin.records("start");
    ASSERT_EQ(started.size(), 1u);
    const auto& env = started[0]["env"];
    // The process runs in the runtime's folder, while its code comes from the separate payload
    // folder named in the environment.
    EXPECT_EQ(started[0]["cwd"], installed(data()).string());
    EXPECT_EQ(env["MORVANE_RUNTIME_LAUNCH_SOURCE"], "runtime_on_demand_download");
    // The capabilities travel as one JSON text, so this also fixes their order and the lack of
    // spaces.
    EXPECT_EQ(env["MORVANE_RUNTIME_DECLARED_CAPABILITIES"], R"(["espeak","pytorch_cuda"])");
    EXPECT_EQ(env["MORVANE_BACKEND_CODE_DIR"], (cache() / "1.1.0").string());
    EXPECT_NE(backend_log().find("[host] runtime handshake accepted schema=3 version=2.0.0 "
                                 "target=x86_64-unknown-linux-gnu"),
              std::string::npos);
    // A set, because an artifact may report progress many times; what matters is that both kinds
    // occur and no other.
    std::set<std::string> artifacts;
    for (const auto& event : progress.events) artifacts.insert(event.artifact);
    EXPECT_EQ(artifacts, (std::set<std::string>{"runtime", "backend_code"}));

    auto second = run.start();
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->source, "reused");
    // The equal port shows that the answer is about the process of the first start.
    EXPECT_EQ(second->port, first->port);
    EXPECT_EQ(second->backend_code_version, "1.1.0");
  }

  // The server and the sink still hold the first run's records. The count marks where the third
  // start's requests begin, and clearing the events lets the check below prove that nothing was
  // reported again.
  const std::size_t before = server.requests().size();
  progress.events.clear();
  HostRun restarted = host();
  auto third = restarted.start();
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(third->source, "runtime_on_demand_cache");
  EXPECT_EQ(third->backend_code_version, "1.1.0");
  const auto paths = requested_paths();
  EXPECT_EQ(std::vector<std::string>(paths.begin() + static_cast<long>(before), paths.end()), kManifestRequests);
  EXPECT_TRUE(progress.events.empty());
  EXPECT_EQ(standin.records("start").back()["cwd"], installed(data()).string());
}

// First an installed copy in the resource folder is used where it lies; then, with no copy left, a
// broken-off extraction must not hinder a new download.
TEST_F(ProvisionedStart, ACopyInTheResourceFolderAndALeftoverExtraction) {
  publish_runtime();
  payloads.publish("1.1.0", test_support::valid_payload_archive("1.1.0"));
  {
    HostRun run = host();
    ASSERT_TRUE(run.start());
  }
  // The rename needs an existing parent. Moving instead of copying leaves the data folder without
  // a runtime, so the resource copy is the one to be found.
  fs::create_directories(installed(resources()).parent_path());
  fs::rename(installed(data()), installed(resources()));
  {
    HostRun run = host();
    auto reply = run.start();
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->source, "installer_runtime_cache");
    EXPECT_EQ(standin.records("start").back()["cwd"], installed(resources()).string());
  }

  fs::remove_all(installed(resources()));
  // The leftover lies beside the final install folder and holds a partial file, as an interrupted
  // extraction would leave it.
  const fs::path leftover = installed(data()).parent_path() / "2.0.0-x86_64-unknown-linux-gnu-extracting";
  test_support::write_file(leftover / "half/written.bin", "x");
  HostRun run = host();
  auto reply = run.start();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->source, "runtime_on_demand_download");
  EXPECT_FALSE(fs::exists(leftover));
}

// The first run makes 1.1.0 a payload that has started once, which gives the second run something
// to fall back to when 1.2.0 fails.
TEST_F(ProvisionedStart, ANewerPayloadThatCannotStartIsRejectedAndRolledBackFrom) {
  publish_runtime();
  payloads.publish("1.1.0", test_support::valid_payload_archive("1.1.0"));
  {
    HostRun run = host();
    ASSERT_TRUE(run.start());
  }
  const OrderedJson crashing = {{"startup", {{{"stderr", "payload 1.2.0 cannot import its model"}}, {{"exit", 3}}}}};
  payloads.publish("1.2.0", payload_archive(payload_manifest("1.2.0"), {{"standin-scenario.json", crashing.dump()}}));
  HostRun run = host();
  auto reply = run.start();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->source, "backend_code_rollback");
  EXPECT_EQ(reply->backend_code_version, "1.1.0");
  // In order: the first run's start, the candidate 1.2.0, its one retry, and the rollback to
  // 1.1.0.
  EXPECT_EQ(started_versions(), (std::vector<std::string>{"1.1.0", "1.2.0", "1.2.0", "1.1.0"}));
  EXPECT_TRUE(fs::is_regular_file(cache() / "rejected/1.2.0.json"));
  EXPECT_NE(backend_log().find("[stderr] payload 1.2.0 cannot import its model"), std::string::npos);
}

TEST_F(ProvisionedStart, APayloadWhoseContractDiffersFailsTheHandshake) {
  publish_runtime();
  // The patch changes just the version in the health answer. The expected message therefore
  // differs in 9.9.9 against 1.1.0, and the other fields agree on both sides.
  const OrderedJson lying = {{"health", {{"merge_patch", {{"backend_code_package", {{"version", "9.9.9"}}}}}}}};
  const OrderedJson manifest =
      payloads.publish("1.1.0", payload_archive(payload_manifest("1.1.0"), {{"standin-scenario.json", lying.dump()}}));
  HostRun run = host();
  auto reply = run.start();
  ASSERT_FALSE(reply);
  const std::string sha = manifest["sha256"];
  const std::string mismatch =
      "Contrato do codigo de backend diverge do payload validado: expected version=1.1.0 schema=1 loader_api=1 "
      "source=backend_code_remote sha256=" + sha + "; actual version=9.9.9 schema=1 loader_api=1 "
      "source=backend_code_remote sha256=" + sha + " complete=true.";
  // The candidate is tried twice and there is no earlier payload to return to, so the error joins
  // the first try's message and the retry's.
  EXPECT_EQ(reply.error(), mismatch + "\n\nRetry do payload candidato tambem falhou: " + mismatch);
  const std::string log = backend_log();
  const std::string line = "[host] runtime handshake failed: " + mismatch + "\n";
  const auto at = log.find(line);
  ASSERT_NE(at, std::string::npos) << log;
  // Searching from one past the first hit finds the second try's own log line.
  EXPECT_NE(log.find(line, at + 1), std::string::npos) << "both tries";
  // A payload that failed the handshake must not become the active one, and it is recorded as
  // rejected.
  EXPECT_FALSE(fs::exists(cache() / "active.json"));
  EXPECT_TRUE(fs::is_regular_file(cache() / "rejected/1.1.0.json"));
}

// A backend that exits before it is ready shows a broken runtime: the start
// asks provisioning again and launches once more.
TEST_F(ProvisionedStart, ABrokenRuntimeIsProvisionedAgain) {
  publish_runtime();
  payloads.publish("1.1.0", test_support::valid_payload_archive("1.1.0"));
  {
    HostRun run = host();
    ASSERT_TRUE(run.start());
  }
  // Set after the first run has succeeded, so the one failing start is the second run's first
  // launch and its relaunch works.
  standin.scenario({{"fail_first_starts", {{"count", 1}, {"counter_file", (standin.dir() / "starts").string()}}}});
  const std::size_t before = server.requests().size();
  HostRun run = host();
  auto reply = run.start();
  ASSERT_TRUE(reply) << reply.error();
  // The second provisioning call accepts the installed runtime again, so the source is the cache
  // and the requests below are the manifest list twice, without an archive.
  EXPECT_EQ(reply->source, "runtime_on_demand_cache");
  const auto paths = requested_paths();
  std::vector<std::string> twice = kManifestRequests;
  twice.insert(twice.end(), kManifestRequests.begin(), kManifestRequests.end());
  EXPECT_EQ(std::vector<std::string>(paths.begin() + static_cast<long>(before), paths.end()), twice)
      << "two provisioning calls";
}

TEST_F(ProvisionedStart, TheBearerReachesDownloadsAndTheBackendButNoLog) {
  const std::string token = "tok-5f3a9c-secret";
  // The blanks and the line feed around the token must be gone from the header and the environment
  // values, which are compared exactly.
  test_support::write_file(resources() / "installer/download-bearer.txt", "  " + token + "\n");
  publish_runtime();
  payloads.publish("1.1.0", test_support::valid_payload_archive("1.1.0"));
  HostRun run = host();
  auto reply = run.start();
  ASSERT_TRUE(reply) << reply.error();
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request.authorization, "Bearer " + token) << request.path;
  }
  const auto started = standin.records("start");
  const auto& env = started.at(0)["env"];
  EXPECT_EQ(env["MORVANE_BACKEND_RUNTIME_BEARER"], token);
  EXPECT_EQ(env["MORVANE_MODEL_DOWNLOAD_BEARER"], token);
  EXPECT_EQ(backend_log().find(token), std::string::npos);
  for (const auto& event : progress.events) {
    EXPECT_EQ(event.message.find(token), std::string::npos);
    // An event without a source counts as empty text, which cannot contain the token.
    EXPECT_EQ(event.source.value_or("").find(token), std::string::npos);
  }
}

}  // namespace
}  // namespace morvane::backend
