// The life of code payloads through real starts of the stand-in backend: a
// candidate is installed and activated by its handshake; a newer one that
// cannot start is tried twice, rejected, rolled back from and never tried
// again.
#include <gtest/gtest.h>

#include "backend/backend_state.h"
#include "backend/start_backend.h"
#include "platform/environment.h"
#include "provisioning/code_payload_selection.h"
#include "provisioning/payload_state.h"
#include "test_support/code_payloads.h"
#include "test_support/standin.h"
#include "test_support/temp_dir.h"

namespace morvane::backend {
namespace {

namespace fs = std::filesystem;
using platform::Environment;
using provisioning::BackendCodeSelection;
using provisioning::BackendLaunchSpec;
using provisioning::BackendProvisioning;
using provisioning::BackendRuntimeCodeLoader;
using provisioning::ProgressSink;
using provisioning::ProvisioningContext;
using provisioning::read_payload_state;
using provisioning::resolve_code_payload;
using provisioning::RuntimeDownloadProgress;
using test_support::OrderedJson;
using test_support::payload_archive;
using test_support::payload_manifest;

// Drops the progress reports, since the test judges a download by the server's request counts and
// the state files.
class NoProgress final : public ProgressSink {
 public:
  void send(const RuntimeDownloadProgress&) override {}
};

// The stand-in as an installed runtime with a code loader, running the
// payload that the code manifest and the state files choose.
class StandinRuntime final : public BackendProvisioning {
 public:
  StandinRuntime(ProvisioningContext context, BackendLaunchSpec runtime)
      : context_(std::move(context)), runtime_(std::move(runtime)) {}

  // Starts from the same runtime spec on every call, so a different payload between two starts can
  // come only from the published manifest or the files under the data folder.
  Result<BackendLaunchSpec> ensure_on_demand_runtime() override {
    return resolve_code_payload(context_, BackendRuntimeCodeLoader{1, {"loader.py"}}, runtime_);
  }
  // The namespace is spelled out because inside this member the bare name would find the member
  // itself, not the function that takes a folder.
  Result<std::optional<BackendCodeSelection>> read_active_payload() override {
    return provisioning::read_active_payload(context_.app_data_dir);
  }

 private:
  ProvisioningContext context_;
  BackendLaunchSpec runtime_;
};

class CodePayloadLifecycle : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, not of this list: served, server and key
  // must stay declared before publisher, which is built from them.
  CodePayloadLifecycle() : server(served.path()), publisher(served.path(), server, key) {
    Environment::set_overlay("MORVANE_BACKEND_CODE_MANIFEST_URL", publisher.manifest_url());
  }
  // The overlay is not owned by the fixture, so it is cleared here; otherwise the manifest URL of
  // this test's server would outlast the server.
  ~CodePayloadLifecycle() override { Environment::clear_overlay(); }

  fs::path cache() const { return data.path() / "runtime/backend-code"; }

  // One run of the host: its own state, one start, then the stop.
  Result<StartBackendReply> start_host() {
    // A new state for every run, as after a restart of the host. What one run leaves to the next
    // lies on disk in the data folder, which is how a rejection or an active version is
    // remembered.
    BackendState state(StopSettings{std::chrono::milliseconds(300), std::chrono::milliseconds(500),
                                    std::chrono::milliseconds(20)});
    BackendLaunchSpec runtime = standin.spec();
    runtime.launch_source = "runtime_on_demand_cache";
    runtime.runtime_version = "2.0.0";
    runtime.runtime_target = "x86_64-unknown-linux-gnu";
    runtime.runtime_manifest_schema_version = 3;
    runtime.declared_capabilities = {"pytorch_cuda"};
    StandinRuntime provisioning(ProvisioningContext{data.path(), resources.path(), progress, key.public_key_text()},
                                runtime);
    LaunchTimings timings;
    // Replaces the default of 90 seconds so a backend that hangs fails the test soon. The
    // handshake time-out keeps its default.
    timings.ready_timeout = std::chrono::milliseconds(5000);
    timings.ready_poll = std::chrono::milliseconds(20);
    auto reply =
        ensure_backend_started(state, provisioning, LaunchContext{HostFolders{data.path(), resources.path()}, timings});
    // The reply is taken first and the backend stopped before returning, so the next run does not
    // meet a child of this one.
    state.shutdown(true);
    return reply;
  }

  // The code payload version of each start of the stand-in, in order.
  std::vector<std::string> started_versions() const {
    std::vector<std::string> versions;
    for (const auto& start : standin.records("start")) {
      // A start without the variable adds an empty string instead of throwing, so a launch without
      // a payload would show up as a wrong entry in the compared list.
      versions.push_back(start["env"].value("MORVANE_BACKEND_CODE_VERSION", ""));
    }
    return versions;
  }

  test_support::TempDir served;
  test_support::TempDir data;
  test_support::TempDir resources;
  test_support::DistributionServer server;
  test_support::CodeSigningKey key;
  test_support::CodePublisher publisher;
  test_support::Standin standin;
  NoProgress progress;
};

TEST_F(CodePayloadLifecycle, ActivatedThenANewerCandidateFailsTwiceAndIsNeverTriedAgain) {
  publisher.publish("1.1.0", test_support::valid_payload_archive("1.1.0"));
  auto first = start_host();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->source, "runtime_on_demand_cache");
  EXPECT_EQ(first->backend_code_version, "1.1.0");
  const auto active = read_payload_state(cache() / "active.json");
  ASSERT_TRUE(active) << active.error();
  EXPECT_EQ(active->version, "1.1.0");
  EXPECT_EQ(read_payload_state(cache() / "highest.json")->version, "1.1.0");
  EXPECT_EQ(started_versions(), (std::vector<std::string>{"1.1.0"}));

  // A payload whose code cannot start: the backend exits before it is ready.
  const OrderedJson crashing = {{"startup", {{{"stderr", "payload 1.2.0 cannot import its model"}}, {{"exit", 3}}}}};
  publisher.publish("1.2.0", payload_archive(payload_manifest("1.2.0"), {{"standin-scenario.json", crashing.dump()}}));
  auto second = start_host();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->source, "backend_code_rollback");
  EXPECT_EQ(second->backend_code_version, "1.1.0");
  // The list runs over the whole fixture: 1.1.0 from the first run, then from this run two tries
  // of 1.2.0 and the return to 1.1.0.
  EXPECT_EQ(started_versions(), (std::vector<std::string>{"1.1.0", "1.2.0", "1.2.0", "1.1.0"}));
  const auto rejected = read_payload_state(cache() / "rejected/1.2.0.json");
  ASSERT_TRUE(rejected) << rejected.error();
  EXPECT_EQ(rejected->version, "1.2.0");
  EXPECT_EQ(read_payload_state(cache() / "active.json")->version, "1.1.0");
  // The highest version is written on activation, after an accepted handshake. Since 1.2.0 exited
  // before it was ready, the record still names 1.1.0.
  EXPECT_EQ(read_payload_state(cache() / "highest.json")->version, "1.1.0");

  auto third = start_host();
  ASSERT_TRUE(third) << third.error();
  // The manifest still offers 1.2.0, but its rejection is on disk, so 1.1.0 is chosen from the
  // outset. That makes this an ordinary start, and the source is no longer the rollback one.
  EXPECT_EQ(third->source, "runtime_on_demand_cache");
  EXPECT_EQ(third->backend_code_version, "1.1.0");
  EXPECT_EQ(started_versions(), (std::vector<std::string>{"1.1.0", "1.2.0", "1.2.0", "1.1.0", "1.1.0"}));
  // One download per version over three runs: the second try of 1.2.0 and the later starts of
  // 1.1.0 use what is already on disk.
  EXPECT_EQ(publisher.archive_requests("1.1.0"), 1u);
  EXPECT_EQ(publisher.archive_requests("1.2.0"), 1u);
}

}  // namespace
}  // namespace morvane::backend
