#include "backend/runtime_handshake.h"

#include <gtest/gtest.h>

#include "backend/launch_backend.h"
#include "backend/start_backend.h"
#include "provisioning/payload_state.h"
#include "test_support/scripted_provisioning.h"
#include "test_support/standin.h"

namespace morvane::backend {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using test_support::process_alive;
using test_support::read_file;

const std::string kSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The helpers are public because the parameter tables further down hold lambdas that call them
// from outside the class.
class HandshakeTest : public ::testing::Test {
 public:
  // Built anew at each launch, so a test can change handshake_timeout_ beforehand and have it
  // count. One temporary folder serves as both host folders.
  LaunchContext context() const {
    LaunchTimings timings;
    timings.ready_timeout = 10s;
    timings.ready_poll = 20ms;
    timings.handshake_timeout = handshake_timeout_;
    return LaunchContext{HostFolders{data_.path(), data_.path()}, timings};
  }

  // A provisioned launch of manifest schema 2 with the given payload.
  provisioning::BackendLaunchSpec schema_two(std::optional<provisioning::BackendCodeSelection> payload = std::nullopt) const {
    auto spec = standin_.spec();
    spec.launch_source = "runtime_on_demand_cache";
    spec.runtime_version = "2.0.0";
    spec.runtime_target = "x86_64-unknown-linux-gnu";
    spec.runtime_manifest_schema_version = 2;
    spec.declared_capabilities = {"a", "pytorch_cuda"};
    spec.code_payload = std::move(payload);
    return spec;
  }

  // Builds the selection in memory only and creates no folder, which lets a test take a missing
  // cache folder as proof that nothing was written. With `pending` true an accepted launch also
  // activates the payload.
  provisioning::BackendCodeSelection payload(const std::string& version, bool pending) const {
    return {cache() / version, {version, 1, 1, "x86_64-unknown-linux-gnu", {"pytorch_cuda"}, kSha, "backend_code_remote"},
            pending};
  }

  fs::path cache() const { return data_.path() / "runtime" / "backend-code"; }
  std::string health_url() const {
    return "http://127.0.0.1:" + std::to_string(standin_.records("listening").at(0)["port"].get<int>()) + "/health";
  }
  pid_t backend_pid() const { return standin_.records("start").at(0)["pid"].get<pid_t>(); }
  std::string backend_log() const { return read_file(data_.path() / "logs" / "backend.log"); }

  // The scenario has to be in place before the process starts. Calling this again replaces it for
  // the next launch.
  Result<LaunchedBackend> launch(const json& health, const provisioning::BackendLaunchSpec& spec) {
    standin_.scenario({{"health", health}});
    return launch_backend_process(context(), spec);
  }

  // A launch that must fail: its message, after checking that the child is
  // gone and the failure was logged.
  std::string failure(const json& health, const provisioning::BackendLaunchSpec& spec) {
    // Uses EXPECT with a return value because the ASSERT macros work only in functions that return
    // void. A launch that wrongly succeeds gives "accepted", which then fails the caller's
    // comparison in readable form.
    auto launched = launch(health, spec);
    EXPECT_FALSE(launched);
    if (launched) return "accepted";
    EXPECT_FALSE(process_alive(backend_pid()));
    // The newline is part of the search, so the logged line must end exactly where the returned
    // error ends.
    EXPECT_NE(backend_log().find("[host] runtime handshake failed: " + launched.error() + "\n"), std::string::npos);
    return launched.error();
  }

  // Bodies travel by file because the scenario is JSON, which cannot carry invalid UTF-8. The
  // counter gives each body its own name: body-0, body-1 and so on.
  std::string body_file(const std::string& bytes) const {
    const auto path = data_.path() / ("body-" + std::to_string(bodies_++));
    test_support::write_file(path, bytes);
    return path.string();
  }

  std::chrono::milliseconds handshake_timeout_{8000};
  mutable int bodies_ = 0;
  test_support::TempDir data_;
  test_support::Standin standin_;
};

TEST_F(HandshakeTest, AMatchingContractIsAcceptedAndLogged) {
  auto launched = launch(json::object(), schema_two());
  ASSERT_TRUE(launched) << launched.error();
  EXPECT_NE(backend_log().find("[host] runtime handshake accepted schema=2 version=2.0.0 "
                               "target=x86_64-unknown-linux-gnu\n"),
            std::string::npos);
  // Exactly one request: the handshake asks once and does not poll.
  ASSERT_EQ(standin_.records("request").size(), 1u);
  EXPECT_EQ(standin_.records("request")[0]["path"], "/health");
  EXPECT_EQ(standin_.records("request")[0]["method"], "GET");
  launched->child->signal_tree(SIGKILL);
}

// Status 500 would fail any handshake that asked, so both launches succeed only if /health is left
// alone. The accepted line is logged all the same, with "legacy" and "unknown" standing in where
// the spec has no schema, version or target.
TEST_F(HandshakeTest, SchemaOneOrNoneSendsNoRequest) {
  auto spec = schema_two();
  spec.runtime_manifest_schema_version = 1;
  auto launched = launch({{"status", 500}}, spec);
  ASSERT_TRUE(launched) << launched.error();
  launched->child->signal_tree(SIGKILL);
  auto custom = launch({{"status", 500}}, standin_.spec());
  ASSERT_TRUE(custom) << custom.error();
  custom->child->signal_tree(SIGKILL);
  EXPECT_TRUE(standin_.records("request").empty());
  EXPECT_NE(backend_log().find("[host] runtime handshake accepted schema=1 version=2.0.0 target=x86_64-unknown-linux-gnu\n"),
            std::string::npos);
  EXPECT_NE(backend_log().find("[host] runtime handshake accepted schema=legacy version=unknown target=unknown\n"),
            std::string::npos);
}

// Shows how members of the wrong type are read: the number 5 as an empty version, the
// floating-point 1.0 as protocol 0, and the text "true" as false. Repeated capabilities are
// printed as they came, and the quote in the target is not escaped. Schema and source are not
// patched, so they still match.
TEST_F(HandshakeTest, ARuntimeMismatchNamesBothSides) {
  EXPECT_EQ(failure({{"merge_patch", {{"runtime_package_contract",
                                       {{"version", 5}, {"protocol_version", 1.0}, {"declared_capabilities", {"a", "a"}},
                                        {"metadata_complete", "true"}, {"target", "x\"y"}}}}}},
                    schema_two()),
            "Contrato do backend diverge do manifesto validado: expected protocol=1 version=2.0.0 "
            "target=x86_64-unknown-linux-gnu schema=2 source=runtime_on_demand_cache "
            "capabilities=[\"a\", \"pytorch_cuda\"]; actual protocol=0 version= target=x\"y schema=2 "
            "source=runtime_on_demand_cache capabilities=[\"a\", \"a\"] complete=false.");
}

// The runtime contract is left matching, so the launch gets as far as the payload comparison. A
// schema_version of -1 is read as 0 against the expected 1, and the source is printed in the case
// it was sent.
TEST_F(HandshakeTest, APayloadMismatchNamesBothSides) {
  EXPECT_EQ(failure({{"merge_patch", {{"backend_code_package", {{"source", "Backend_Code_Remote"}, {"schema_version", -1}}}}}},
                    schema_two(payload("1.1.0", false))),
            "Contrato do codigo de backend diverge do payload validado: expected version=1.1.0 schema=1 loader_api=1 "
            "source=backend_code_remote sha256=" + kSha + "; actual version=1.1.0 schema=0 loader_api=1 "
            "source=Backend_Code_Remote sha256=" + kSha + " complete=true.");
}

struct AcceptedCase {
  std::string name;
  json merge_patch;
};

class HandshakeAccepts : public HandshakeTest, public ::testing::WithParamInterface<AcceptedCase> {};

// A payload is selected so that both contracts are compared; it is not pending, so no activation
// can fail the launch instead.
TEST_P(HandshakeAccepts, ReadsTheContractByItsRules) {
  auto launched = launch({{"merge_patch", GetParam().merge_patch}}, schema_two(payload("1.1.0", false)));
  ASSERT_TRUE(launched) << launched.error();
  launched->child->signal_tree(SIGKILL);
}

// Capabilities match as a set of texts: ["pytorch_cuda", 7, "a", null] satisfies ["a",
// "pytorch_cuda"], because order does not count and the items that are not text are passed over.
// The hash is compared without regard to case. Each name becomes part of a test name, where only
// letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(
    Rules, HandshakeAccepts,
    ::testing::Values(
        AcceptedCase{"CapabilitiesInAnotherOrderWithOtherItems",
                     {{"runtime_package_contract", {{"declared_capabilities", {"pytorch_cuda", 7, "a", nullptr}}}}}},
        AcceptedCase{"UpperCaseSha256", {{"backend_code_package", {{"sha256", "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef"}}}}},
        AcceptedCase{"OtherMembersIgnored", {{"runtime_package_contract", {{"extra", {1, 2}}}}, {"other", {{"x", 1}}}}}),
    [](const auto& info) { return info.param.name; });

// When the spec names no version, the expected one is empty. Patching with null removes the
// member, "" is empty already and 7 is not text, so all three read as empty and match, while a
// real "2.0.0" is refused.
TEST_F(HandshakeTest, WithoutARuntimeVersionAnEmptyOrMissingVersionMatches) {
  auto spec = schema_two();
  spec.runtime_version.reset();
  for (const json& version : {json(nullptr), json(""), json(7)}) {
    auto launched = launch({{"merge_patch", {{"runtime_package_contract", {{"version", version}}}}}}, spec);
    ASSERT_TRUE(launched) << launched.error();
    launched->child->signal_tree(SIGKILL);
  }
  EXPECT_NE(failure({{"merge_patch", {{"runtime_package_contract", {{"version", "2.0.0"}}}}}}, spec), "accepted");
}

// Health and message are functions because they need the running fixture: a body file goes into
// its temporary folder, and the URL holds a port known only after the launch.
struct FailureCase {
  std::string name;
  std::function<json(HandshakeTest&)> health;
  bool with_payload;
  // The message, or its beginning when it ends in "...".
  std::function<std::string(HandshakeTest&)> message;
};

class HandshakeFails : public HandshakeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HandshakeFails, WithItsMessageAndNoChildLeft) {
  // Only the slow answer sits out the limit, kept short for it; the others
  // keep the default, which a loaded machine's megabytes of body need.
  if (GetParam().name == "SlowAnswer") handshake_timeout_ = 800ms;
  // The order matters: the health answer is made before the launch, and the expected message after
  // it, when health_url() can find the port.
  const json health = GetParam().health(*this);
  const std::string message = failure(health, schema_two(GetParam().with_payload ? std::optional(payload("1.1.0", false)) : std::nullopt));
  std::string expected = GetParam().message(*this);
  // Cutting the three dots leaves the prefix to compare. It is used where the message goes on with
  // text from a parser or the network, which these tests do not pin down.
  if (expected.ends_with("...")) {
    expected.resize(expected.size() - 3);
    EXPECT_TRUE(message.starts_with(expected)) << message;
  } else {
    EXPECT_EQ(message, expected);
  }
}

// These three helpers return lambdas that hold their own copy of the argument, since they run long
// after the helper has returned.
auto fixed(std::string text) {
  return [text](HandshakeTest&) { return text; };
}
auto health_of(json health) {
  return [health](HandshakeTest&) { return health; };
}
// The file is written when the test runs, not when the table is built.
auto body(std::string bytes) {
  return [bytes](HandshakeTest& test) { return json{{"body_file", test.body_file(bytes)}}; };
}

const std::string kNoRuntimeContract = "Backend empacotado obsoleto: /health nao retornou runtime_package_contract.";
const std::string kInvalid = "Resposta invalida no handshake do runtime: ...";

// A 2xx status such as 299 passes the status check, so its empty body fails later, as invalid
// JSON. The size case sends 6291456 letters against a limit of 4194304 bytes. A hundred thousand
// nested arrays would exhaust the stack of a recursive parser, and must come back as an ordinary
// error. The byte FF cannot occur in UTF-8. With a repeated member the later value replaces the
// earlier, so the valid object gives way to 5 and no contract is found.
INSTANTIATE_TEST_SUITE_P(
    Answers, HandshakeFails,
    ::testing::Values(
        FailureCase{"NotFound", health_of({{"status", 404}}), false,
                    [](HandshakeTest& t) { return "Handshake do runtime falhou em '" + t.health_url() + "' (HTTP 404 Not Found)."; }},
        FailureCase{"EmptyBodyWithASuccessStatus", health_of({{"status", 299}, {"body_file", "/dev/null"}}), false, fixed(kInvalid)},
        FailureCase{"NonStandardStatus", health_of({{"status", 599}}), false,
                    [](HandshakeTest& t) { return "Handshake do runtime falhou em '" + t.health_url() + "' (HTTP 599 <unknown status code>)."; }},
        FailureCase{"NotJson", body("status: ok"), false, fixed(kInvalid)},
        FailureCase{"AnArray", body("[{\"runtime_package_contract\": {}}]"), false, fixed(kNoRuntimeContract)},
        FailureCase{"NoContract", health_of({{"merge_patch", {{"runtime_package_contract", nullptr}}}}), false,
                    fixed(kNoRuntimeContract)},
        FailureCase{"ContractNotAnObject", health_of({{"merge_patch", {{"runtime_package_contract", "v2"}}}}), false,
                    fixed(kNoRuntimeContract)},
        FailureCase{"NoCodePackage", health_of({{"merge_patch", {{"backend_code_package", nullptr}}}}), true,
                    fixed("Backend empacotado obsoleto: /health nao retornou backend_code_package.")},
        FailureCase{"ProtocolAsText", health_of({{"merge_patch", {{"runtime_package_contract", {{"protocol_version", "1"}}}}}}),
                    false, fixed("Contrato do backend diverge do manifesto validado: expected protocol=1 ...")},
        FailureCase{"SlowAnswer", health_of({{"delay_ms", 3000}}), false,
                    [](HandshakeTest& t) { return "Falha no handshake do runtime em '" + t.health_url() + "': ..."; }},
        FailureCase{"MegabytesOfBody", body("{\"x\":\"" + std::string(6 * 1024 * 1024, 'x') + "\"}"), false,
                    fixed("Resposta invalida no handshake do runtime: resposta maior que 4194304 bytes")},
        FailureCase{"DeepNesting", body(std::string(100000, '[') + std::string(100000, ']')), false, fixed(kInvalid)},
        FailureCase{"InvalidUtf8", body("{\"runtime_package_contract\": {\"version\": \"\xFF\"}}"), false, fixed(kInvalid)},
        FailureCase{"RepeatedContractLaterWins",
                    body("{\"runtime_package_contract\": {\"protocol_version\": 1}, \"runtime_package_contract\": 5}"),
                    false, fixed(kNoRuntimeContract)}),
    [](const auto& info) { return info.param.name; });

TEST_F(HandshakeTest, NothingListeningOnTheAnnouncedPort) {
  standin_.scenario({{"startup", json::array({{{"stdout", R"({"event":"backend-ready","port":1})"}}})}});
  auto launched = launch_backend_process(context(), schema_two());
  ASSERT_FALSE(launched);
  EXPECT_TRUE(launched.error().starts_with("Falha no handshake do runtime em 'http://127.0.0.1:1/health': "))
      << launched.error();
  EXPECT_FALSE(process_alive(backend_pid()));
}

// Starts with 1.0.0 active and 1.1.0 rejected, so the test covers replacing an existing record as
// well as clearing an old rejection. Both state files must equal the candidate's serialized record
// byte for byte.
TEST_F(HandshakeTest, ACandidateBecomesActiveAndHighestAndLosesItsRejection) {
  const auto candidate = payload("1.1.0", true);
  ASSERT_TRUE(provisioning::write_payload_state(cache() / "active.json", payload("1.0.0", false).record));
  ASSERT_TRUE(provisioning::write_payload_state(cache() / "rejected" / "1.1.0.json", candidate.record));
  auto launched = launch(json::object(), schema_two(candidate));
  ASSERT_TRUE(launched) << launched.error();
  const std::string expected = *provisioning::serialize_payload_state(candidate.record);
  EXPECT_EQ(read_file(cache() / "active.json"), expected);
  EXPECT_EQ(read_file(cache() / "highest.json"), expected);
  EXPECT_FALSE(fs::exists(cache() / "rejected" / "1.1.0.json"));
  // The temporary file used for writing must not stay behind.
  EXPECT_FALSE(fs::exists(cache() / "active.tmp"));
  launched->child->signal_tree(SIGKILL);
}

TEST_F(HandshakeTest, AnActivePayloadIsComparedButNothingIsWritten) {
  auto launched = launch(json::object(), schema_two(payload("1.0.0", false)));
  ASSERT_TRUE(launched) << launched.error();
  EXPECT_FALSE(fs::exists(cache()));
  launched->child->signal_tree(SIGKILL);
}

TEST_F(HandshakeTest, AnActivationThatCannotWriteEndsTheChild) {
  // A plain file at the folder's path makes creating the cache folder fail, after the contracts
  // have already matched.
  test_support::write_file(cache(), "a file where the cache folder should be");
  auto launched = launch(json::object(), schema_two(payload("1.1.0", true)));
  ASSERT_FALSE(launched);
  EXPECT_TRUE(launched.error().starts_with("Backend iniciou, mas nao foi possivel ativar o payload validado: "
                                           "Falha ao criar cache de payload '" + cache().string() + "': "))
      << launched.error();
  EXPECT_FALSE(process_alive(backend_pid()));
  // Neither the accepted nor the failed line may appear: acceptance is logged only after
  // activation succeeds, and this failure is not one of the handshake. That is also why failure()
  // is not used here.
  EXPECT_EQ(backend_log().find("runtime handshake"), std::string::npos);
}

// Goes through the whole start instead of a bare launch. The scripted provisioning is pointed at
// the file that activation writes, so the reply must name the version made active during this very
// start.
TEST_F(HandshakeTest, AStartWithANewCandidateReportsItsVersion) {
  BackendState state(StopSettings{300ms, 300ms, 20ms});
  test_support::ScriptedProvisioning provisioning;
  provisioning.active_file = cache() / "active.json";
  provisioning.then_spec(schema_two(payload("1.1.0", true)));
  standin_.scenario(json::object());
  auto reply = ensure_backend_started(state, provisioning, context());
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->source, "runtime_on_demand_cache");
  EXPECT_EQ(reply->backend_code_version, "1.1.0");
  // The state owns the child here, so it is ended through the state and not by a signal.
  state.shutdown(true);
}

}  // namespace
}  // namespace morvane::backend
