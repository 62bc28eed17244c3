/*
 * Runs the selection against a real cache folder and a served manifest, and checks the chosen
 * payload, the exact messages and what is left on disk. Each test arranges state files under the
 * data folder, publishes a manifest or leaves it out, then calls resolve, which builds the context
 * from the fixture's folders, key and sink. Several tests also call read_active_payload to see
 * that the active payload survived. Tests that loop over rows in one fixture delete or restore the
 * folders between them, because the files would otherwise carry over.
 */
#include "provisioning/code_payload_selection.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/environment.h"
#include "provisioning/payload_state.h"
#include "provisioning/text.h"
#include "test_support/code_payloads.h"
#include "test_support/files.h"
#include "test_support/provisioning_doubles.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;
using test_support::OrderedJson;
using test_support::payload_manifest;
using test_support::RecordingSink;
using test_support::valid_payload_archive;
using test_support::write_file;

// The defaults satisfy runs_here, so a test can spoil one field and know which condition turned
// the record away. The two 1s are the schema version and the required loader API version.
BackendCodeCacheRecord record_of(const std::string& version,
                                 std::vector<std::string> capabilities = {"pytorch_cuda"}) {
  return {version, 1, 1, "x86_64-unknown-linux-gnu", std::move(capabilities), std::string(64, 'b'),
          "backend_code_remote"};
}

// The shape of the code cache before a resolution.
struct CacheState {
  std::optional<std::string> active;  // an installed payload recorded in "active.json"
  std::vector<std::string> rejected;  // files in "rejected"
  // Written to "highest.json" as a whole record, of which is_below_highest uses the version alone.
  std::optional<std::string> highest;
};

// What the published manifest is.
enum class Published { signed_manifest, nothing, wrongly_signed };

// A data folder with a code cache, a served folder with a signed code
// manifest, and a runtime whose code loader asks for a payload.
class ResolveCodePayload : public ::testing::Test {
 protected:
  ResolveCodePayload() : server(served.path()), publisher(served.path(), server, key) {
    // The manifest address reaches the code under test through this variable, not through the
    // context, so it has to be set before any resolve.
    platform::Environment::set_overlay("MORVANE_BACKEND_CODE_MANIFEST_URL", publisher.manifest_url());
  }
  // The overlay is process state that outlives the fixture; without this, a later test would still
  // see the address of a server that is gone.
  ~ResolveCodePayload() override { platform::Environment::clear_overlay(); }

  fs::path cache() const { return data.path() / "runtime/backend-code"; }

  void install_folder(const std::string& version, const OrderedJson& manifest) {
    write_file(cache() / version / "payload-manifest.json", manifest.dump());
    // The content must not be empty: an empty server.py makes the payload check fail. The word
    // "run" also lets a test notice that the file was overwritten.
    write_file(cache() / version / "server.py", "run");
  }
  void make_active(const BackendCodeCacheRecord& record) {
    install_folder(record.version, payload_manifest(record.version));
    // The record and the folder's manifest carry the same version, as the payload check demands.
    // ASSERT_TRUE returns from this helper alone, so the calling test goes on after a failure
    // here.
    ASSERT_TRUE(write_payload_state(cache() / "active.json", record));
  }
  void arrange(const CacheState& state) {
    if (state.active) make_active(record_of(*state.active));
    for (const std::string& version : state.rejected) {
      // The file name is what counts, as in "rejected/1.2.0.json": was_rejected looks for the file
      // and does not read the record inside it.
      ASSERT_TRUE(write_payload_state(cache() / "rejected" / (version + ".json"), record_of(version)));
    }
    if (state.highest) { ASSERT_TRUE(write_payload_state(cache() / "highest.json", record_of(*state.highest))); }
  }
  void publish(Published published, const std::string& version) {
    // Leaves the served folder as it is, so a caller that wants a 404 must have no earlier
    // manifest there.
    if (published == Published::nothing) return;
    const std::string trimmed(trim(version));
    // The archive is built for the trimmed version while the manifest's version field keeps its
    // blanks. For " 1.2.0 " the payload is 1.2.0, and the manifest still says " 1.2.0 ".
    OrderedJson manifest = publisher.publish(trimmed, valid_payload_archive(trimmed), {{"version", version}});
    if (published == Published::wrongly_signed) {
      // A second key signs the manifest, so the signature cannot match the public key that resolve
      // puts in the context.
      test_support::CodeSigningKey other;
      write_file(served.path() / "manifests/backend-code-manifest.json.sig", other.sign(manifest.dump(2)));
    }
  }

  // The default loader asks for API version 1, the one this host supports; pass std::nullopt for a
  // runtime without a loader.
  Result<BackendLaunchSpec> resolve(std::optional<BackendRuntimeCodeLoader> loader = BackendRuntimeCodeLoader{1, {}}) {
    BackendLaunchSpec spec;
    spec.program = "/opt/runtime/morvane-backend";
    spec.launch_source = "runtime_on_demand_cache";
    // The resource folder is an error on purpose: the resolution has to succeed without it.
    ProvisioningContext context{data.path(), make_error("sem pasta de recursos"), sink, key.public_key_text(),
                                test_support::timings_without_pauses()};
    return resolve_code_payload(context, loader, spec);
  }

  // Members are built in the order they are declared, and the constructor needs served for server,
  // then served, server and key for publisher. Moving publisher or server up would hand over
  // objects that are not built yet.
  test_support::TempDir served;
  test_support::TempDir data;
  test_support::DistributionServer server;
  test_support::CodeSigningKey key;
  test_support::CodePublisher publisher;
  RecordingSink sink;
};

TEST_F(ResolveCodePayload, DecisionTable) {
  struct Case {
    const char* name;
    CacheState state;
    Published published;
    std::string manifest_version;
    // The selected payload's version and whether it is a candidate, or the message.
    std::string selected;
    bool candidate;
  };
  const std::string manifest_url = publisher.manifest_url();
  // The rows walk through the branches of select_payload. With active 1.1.0, highest 1.3.0 and a
  // manifest at 1.2.0, the manifest is newer than the active payload but below the highest, so
  // 1.1.0 is kept. With nothing recorded, no check stops the manifest and its version is installed
  // as a candidate.
  const Case cases[] = {
      {"no manifest, an active payload", {"1.1.0"}, Published::nothing, "", "1.1.0", false},
      {"no manifest, none active", {}, Published::nothing, "",
       "Nao foi possivel obter o primeiro payload assinado do backend: Download do manifesto de codigo falhou em '" +
           manifest_url + "' (HTTP 404).",
       false},
      {"a wrong signature, an active payload", {"1.1.0"}, Published::wrongly_signed, "1.2.0", "1.1.0", false},
      {"a wrong signature, none active", {}, Published::wrongly_signed, "1.2.0",
       "Nao foi possivel obter o primeiro payload assinado do backend: Assinatura Ed25519 do manifesto de codigo "
       "nao confere.",
       false},
      {"a rejected version, an active payload", {"1.1.0", {"1.2.0"}}, Published::signed_manifest, "1.2.0", "1.1.0",
       false},
      {"a rejected version, none active", {{}, {"1.2.0"}}, Published::signed_manifest, "1.2.0",
       "A unica versao disponivel do payload foi rejeitada durante a inicializacao.", false},
      {"a rejected version written with blanks", {{}, {"1.2.0"}}, Published::signed_manifest, " 1.2.0 ",
       "A unica versao disponivel do payload foi rejeitada durante a inicializacao.", false},
      {"another version rejected", {{}, {"1.1.5"}}, Published::signed_manifest, "1.2.0", "1.2.0", true},
      {"highest newer than the manifest, an active payload", {"1.1.0", {}, "1.3.0"}, Published::signed_manifest,
       "1.2.0", "1.1.0", false},
      {"highest newer than the manifest, none active", {{}, {}, "1.2.0"}, Published::signed_manifest, "1.1.9",
       "Manifesto de codigo remoto tenta reduzir uma versao ja aceita.", false},
      {"highest equal to the manifest", {{}, {}, "1.2.0"}, Published::signed_manifest, "1.2.0", "1.2.0", true},
      {"the manifest at the active version", {"1.2.0", {}, "1.2.0"}, Published::signed_manifest, "1.2.0", "1.2.0",
       false},
      {"the manifest older than the active payload", {"1.2.0"}, Published::signed_manifest, "1.1.0", "1.2.0", false},
      {"the manifest newer than the active payload", {"1.1.0", {}, "1.1.0"}, Published::signed_manifest, "1.2.0",
       "1.2.0", true},
      {"nothing yet", {}, Published::signed_manifest, "1.0.3-beta.15", "1.0.3-beta.15", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One fixture serves all the rows, so the cache, the manifest and the events of the previous
    // row must go first. A leftover manifest would turn a row that publishes nothing into one that
    // finds a version.
    fs::remove_all(data.path() / "runtime");
    fs::remove_all(served.path() / "manifests");
    sink.events.clear();
    arrange(c.state);
    publish(c.published, c.manifest_version);

    Result<BackendLaunchSpec> spec = resolve();
    // A blank tells a message from a version: each expected message has one, and no expected
    // version does, "1.0.3-beta.15" included.
    if (c.selected.find(' ') != std::string::npos) {
      ASSERT_FALSE(spec);
      EXPECT_EQ(spec.error(), c.selected);
      continue;
    }
    ASSERT_TRUE(spec) << spec.error();
    EXPECT_EQ(spec->program, "/opt/runtime/morvane-backend");
    ASSERT_TRUE(spec->code_payload);
    EXPECT_EQ(spec->code_payload->record.version, c.selected);
    EXPECT_EQ(spec->code_payload->dir, cache() / c.selected);
    // A payload from "active.json" has already been activated, while a freshly installed one is
    // still pending.
    EXPECT_EQ(spec->code_payload->pending_activation, c.candidate);
    EXPECT_EQ(sink.events.empty(), !c.candidate) << "only an installation sends events";
  }
}

// A manifest is published on purpose, so the empty request list shows that both calls returned
// before looking for it. A missing loader is a success with the spec unchanged; another API
// version is an error.
TEST_F(ResolveCodePayload, ARuntimeWithoutLoaderOrWithAnotherLoaderFetchesNothing) {
  publish(Published::signed_manifest, "1.2.0");
  Result<BackendLaunchSpec> unchanged = resolve(std::nullopt);
  ASSERT_TRUE(unchanged) << unchanged.error();
  EXPECT_FALSE(unchanged->code_payload);

  Result<BackendLaunchSpec> other_loader = resolve(BackendRuntimeCodeLoader{2, {"loader.py"}});
  ASSERT_FALSE(other_loader);
  EXPECT_EQ(other_loader.error(), "Runtime base nao possui a API esperada para carregar codigo externo.");
  EXPECT_TRUE(server.requests().empty());
  // Neither call may leave a cache folder behind, since both return before the cache is located.
  EXPECT_FALSE(fs::exists(cache()));
}

TEST_F(ResolveCodePayload, ANewerManifestWhoseArchiveFailsFailsTheLaunchEvenWithAnActivePayload) {
  make_active(record_of("1.1.0"));
  publish(Published::signed_manifest, "1.2.0");
  // The manifest stays valid and still names the archive, so the failure comes during
  // installation, after the point where select_payload falls back on the active payload.
  fs::remove(served.path() / "payloads/1.2.0.zip");
  Result<BackendLaunchSpec> spec = resolve();
  ASSERT_FALSE(spec);
  EXPECT_EQ(spec.error(), "Download do runtime on-demand falhou em '" + server.url("/payloads/1.2.0.zip") +
                              "' (HTTP 404).");
  Result<std::optional<BackendCodeSelection>> active = read_active_payload(data.path());
  ASSERT_TRUE(active && *active) << "the active payload stays usable";
  EXPECT_EQ((*active)->record.version, "1.1.0");
}

// A newer payload that cannot be installed fails the resolution with its
// message, and the active payload stays as it was, ready for the next start.
TEST_F(ResolveCodePayload, AHostileCandidateLeavesTheActivePayloadUsable) {
  using test_support::payload_archive;
  // Candidates are unpacked here and not in "1.2.0", and the path is part of two of the expected
  // messages.
  const std::string extracting = (cache() / "1.2.0-extracting").string();
  struct Case {
    const char* name;
    std::string archive;
    std::string expected;
  };
  // The first archive has no server.py of its own, and its "../" names point from the extraction
  // folder at the active payload and "active.json". The error about the missing server.py and the
  // unchanged files below show that these entries did not land there.
  const Case cases[] = {
      {"traversal entries",
       test_support::RawZipWriter::archive({{"payload-manifest.json", payload_manifest("1.2.0").dump()},
                                            {"../1.1.0/server.py", "overwritten"},
                                            {"../active.json", "overwritten"}}),
       "Payload de backend sem arquivo exigido '" + extracting + "/server.py': No such file or directory"},
      {"a manifest that disagrees", test_support::payload_archive(payload_manifest("1.2.0", {})),
       "payload-manifest.json diverge do manifesto assinado do backend."},
      {"an empty required file", payload_archive(payload_manifest("1.2.0", {"server.py", "model.bin"}), {{"model.bin", ""}}),
       "Payload de backend possui arquivo vazio: '" + extracting + "/model.bin'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data.path() / "runtime");
    make_active(record_of("1.1.0"));
    publisher.publish("1.2.0", c.archive);
    Result<BackendLaunchSpec> spec = resolve();
    ASSERT_FALSE(spec);
    EXPECT_EQ(spec.error(), c.expected);
    // The final folder must not appear for a candidate that failed.
    EXPECT_FALSE(fs::exists(cache() / "1.2.0"));

    Result<std::optional<BackendCodeSelection>> active = read_active_payload(data.path());
    ASSERT_TRUE(active && *active);
    EXPECT_EQ((*active)->record, record_of("1.1.0"));
    // The record alone would not reveal a changed payload file, so the bytes are compared too.
    EXPECT_EQ(test_support::read_file(cache() / "1.1.0/server.py"), "run");
    // With the candidate withdrawn, the next resolution has no manifest to follow and must return
    // the same selection that read_active_payload gave.
    publisher.withdraw();
    Result<BackendLaunchSpec> next = resolve();
    ASSERT_TRUE(next) << next.error();
    EXPECT_EQ(next->code_payload, **active);
  }
}

// A state file or payload that cannot be used: the resolution's answer
// with no manifest published (so an unusable active payload shows as the
// first-payload message), and what read_active_payload says.
TEST_F(ResolveCodePayload, UnusableActivePayloads) {
  const std::string no_manifest =
      "Nao foi possivel obter o primeiro payload assinado do backend: Download do manifesto de codigo falhou em '" +
      publisher.manifest_url() + "' (HTTP 404).";
  const std::string active_json = (cache() / "active.json").string();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string resolution;  // "active" or the message
  };
  // The record is captured by value because the returned function runs later, in the loop, after
  // the runtime folder has been emptied.
  const auto active_with = [this](BackendCodeCacheRecord record) { return [this, record] { make_active(record); }; };
  BackendCodeCacheRecord other_target = record_of("1.1.0");
  other_target.target = "x86_64-pc-windows-msvc";
  BackendCodeCacheRecord other_schema = record_of("1.1.0");
  other_schema.schema_version = 2;
  BackendCodeCacheRecord other_loader = record_of("1.1.0");
  other_loader.required_runtime_loader_api_version = 2;
  // Joined to the cache path, ".." means the folder above it, which is why runs_here has to refuse
  // the version before any path is built from it.
  BackendCodeCacheRecord escaping = record_of("..");
  // The first two rows fix how capabilities compare: surrounding blanks are ignored, but case
  // counts. A folder in place of "active.json" is not an existing file, so it reads as no active
  // payload, unlike a file with bad JSON, which is an error.
  const Case cases[] = {
      {"capability with blanks", active_with(record_of("1.1.0", {" pytorch_cuda\t"})), "active"},
      {"capability in capitals", active_with(record_of("1.1.0", {"PYTORCH_CUDA"})), no_manifest},
      {"no capabilities", active_with(record_of("1.1.0", {})), no_manifest},
      {"another target", active_with(other_target), no_manifest},
      {"another schema", active_with(other_schema), no_manifest},
      {"another loader", active_with(other_loader), no_manifest},
      {"a version that names no folder of its own", active_with(escaping), no_manifest},
      {"a folder that fails the payload check",
       [this] {
         make_active(record_of("1.1.0"));
         // The payload is sound until this write, so the emptied file alone accounts for the
         // refusal.
         write_file(cache() / "1.1.0/server.py", "");
       },
       no_manifest},
      {"a folder whose manifest names another version",
       [this] {
         make_active(record_of("1.1.0"));
         // The record still says 1.1.0 while the folder's own manifest now says 1.1.1, and the
         // payload check needs them to agree.
         write_file(cache() / "1.1.0/payload-manifest.json", payload_manifest("1.1.1").dump());
       },
       no_manifest},
      {"active.json is a folder", [this] { fs::create_directories(cache() / "active.json"); }, no_manifest},
      {"active.json is not JSON",
       [this] {
         make_active(record_of("1.1.0"));
         write_file(cache() / "active.json", "{\"version\": ");
       },
       "Estado do payload de backend invalido '" + active_json + "': *"},
      {"active.json without source",
       [this] {
         make_active(record_of("1.1.0"));
         // Every field but "source" is present, so the message has to name that one.
         write_file(cache() / "active.json",
                    R"({"version":"1.1.0","schema_version":1,"required_runtime_loader_api_version":1,)"
                    R"("target":"x86_64-unknown-linux-gnu","required_capabilities":["pytorch_cuda"],"sha256":"b"})");
       },
       "Estado do payload de backend invalido '" + active_json + "': missing field `source` at line 1 column *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data.path() / "runtime");
    c.arrange();
    Result<BackendLaunchSpec> spec = resolve();
    Result<std::optional<BackendCodeSelection>> active = read_active_payload(data.path());
    if (c.resolution == "active") {
      ASSERT_TRUE(spec) << spec.error();
      EXPECT_FALSE(spec->code_payload->pending_activation);
      ASSERT_TRUE(active && *active);
      // Both entry points go through read_active_in, so they must give the same selection.
      EXPECT_EQ(**active, *spec->code_payload);
    } else if (c.resolution.back() == '*') {
      // A closing '*' marks an expected message that is compared as a prefix, which leaves the end
      // of the parser's text open.
      const std::string prefix = c.resolution.substr(0, c.resolution.size() - 1);
      ASSERT_FALSE(spec);
      EXPECT_TRUE(spec.error().starts_with(prefix)) << spec.error();
      ASSERT_FALSE(active);
      // The same message from both shows that an unreadable state file stops the resolution before
      // a manifest is requested; otherwise the 404 text would appear.
      EXPECT_EQ(active.error(), spec.error());
    } else {
      ASSERT_FALSE(spec);
      EXPECT_EQ(spec.error(), c.resolution);
      ASSERT_TRUE(active) << active.error();
      // A record that can be read but not used is a success holding an empty optional, not an
      // error.
      EXPECT_FALSE(*active);
    }
  }
}

// Every entry below a folder: its relative path, with a file's bytes.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory iterator
  // gives.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    // Folders get an entry of their own, so a created or deleted empty folder also shows as a
    // difference.
    tree[name] = entry.is_directory() ? "<folder>" : test_support::read_file(entry.path());
  }
  return tree;
}

TEST_F(ResolveCodePayload, AVersionNamingAnEntryOfTheCacheIsRefusedAndTouchesNothing) {
  // Fills the cache with the entries that the versions below name, so that a version used as a
  // folder name would collide with real state.
  arrange({"1.1.0", {"1.0.9"}, "1.1.0"});
  write_file(cache() / "downloads/morvane-backend-code-1.1.0.zip", valid_payload_archive("1.1.0"));
  write_file(cache() / "1.2.0-extracting/server.py", "half");
  const std::string refused = "Nao foi possivel obter o primeiro payload assinado do backend: Manifesto de codigo "
                              "de backend invalido em '" + publisher.manifest_url() + "': version.";
  for (const char* version : {"downloads", "rejected", "active.json", "highest.json", "active.json.tmp",
                              "1.2.0-extracting"}) {
    SCOPED_TRACE(version);
    publish(Published::signed_manifest, version);
    // Taken after publishing and before resolving, so any difference afterwards comes from the
    // resolution.
    const auto before = tree_of(cache());
    Result<BackendLaunchSpec> spec = resolve();
    ASSERT_TRUE(spec) << spec.error();
    EXPECT_EQ(spec->code_payload->record.version, "1.1.0");
    EXPECT_FALSE(spec->code_payload->pending_activation);
    EXPECT_EQ(tree_of(cache()), before);

    const fs::path active = cache() / "active.json";
    const std::string active_bytes = test_support::read_file(active);
    // With an active payload the refusal is hidden behind the fallback. Removing "active.json"
    // brings the message out and shows that the manifest was refused for its version.
    fs::remove(active);
    // The removal changed the tree, so the second resolution needs a snapshot of its own.
    const auto without_active = tree_of(cache());
    Result<BackendLaunchSpec> first = resolve();
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), refused);
    EXPECT_EQ(tree_of(cache()), without_active);
    // Puts the same bytes back, so the next version starts with an active payload again.
    write_file(active, active_bytes);
  }
  EXPECT_TRUE(sink.events.empty());
}

// A failed read makes is_below_highest false, so the manifest's version is installed and returned
// as pending instead of being blocked.
TEST_F(ResolveCodePayload, AnUnusableHighestFileIsIgnored) {
  write_file(cache() / "highest.json", "not json");
  publish(Published::signed_manifest, "1.2.0");
  Result<BackendLaunchSpec> spec = resolve();
  ASSERT_TRUE(spec) << spec.error();
  EXPECT_TRUE(spec->code_payload->pending_activation);
}

TEST_F(ResolveCodePayload, WithoutADataFolderTheCacheCannotBeFound) {
  BackendLaunchSpec spec;
  // The two folders fail with different texts, so the expected message shows that the data
  // folder's error is the one passed on, behind the cache's own prefix.
  ProvisioningContext context{make_error("HOME nao definido"), make_error("x"), sink, key.public_key_text()};
  Result<BackendLaunchSpec> resolved = resolve_code_payload(context, BackendRuntimeCodeLoader{1, {}}, spec);
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error(), "Falha ao localizar cache do codigo do backend: HOME nao definido");
  // Both entry points locate the cache the same way, so a launch and a plain read report the
  // failure in the same words.
  Result<std::optional<BackendCodeSelection>> active = read_active_payload(make_error("HOME nao definido"));
  ASSERT_FALSE(active);
  EXPECT_EQ(active.error(), "Falha ao localizar cache do codigo do backend: HOME nao definido");
}

}  // namespace
}  // namespace morvane::provisioning
