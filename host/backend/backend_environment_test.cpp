/*
 * Runs the environment builder over a table of cases, each arranging files on disk, a host
 * environment and a launch spec in a fresh temporary folder. The one test body copies the arranged
 * host into the child, calls the builder and compares the variables the case names. The cases
 * mostly pin down precedence: which of host, resources, payload and working folder wins, and when
 * a variable must be absent.
 */
#include "backend/backend_environment.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_support/files.h"
#include "test_support/temp_dir.h"

namespace morvane::backend {
namespace {

namespace fs = std::filesystem;
using test_support::write_file;

// A resource folder, a working folder and a payload folder on disk, and a
// host environment, for one case of the table.
struct CaseFolders {
  // Must stay the first member: the test body initializes this struct with the root path alone and
  // leaves the others at their defaults.
  fs::path root;
  fs::path resources() const { return root / "resources"; }
  fs::path cwd() const { return root / "runtime"; }
  fs::path payload() const { return root / "payload"; }
  // The content does not matter where this is used, since the builder only asks whether such a
  // file exists.
  void file(const fs::path& path) const { write_file(path, "x"); }
  void folder(const fs::path& path) const { fs::create_directories(path); }

  // PATH is a variable the builder has no rule for, so a case can check that it passes through.
  EnvironmentMap host{{"PATH", "/usr/bin"}};
  provisioning::BackendLaunchSpec spec;
  // When false, the builder gets no resource folder at all, although the folder still exists on
  // disk.
  bool with_resources = true;
  bool with_log = true;
};

// One row of the table. Variables missing from expected are not checked, so a row lists only those
// its rule concerns.
struct EnvironmentCase {
  std::string name;
  std::function<void(CaseFolders&)> arrange;
  // Each variable's expected value in the child; nothing: absent. A value
  // starting with "@" names a path under the case's root.
  std::map<std::string, std::optional<std::string>> expected;
};

// Creates nothing on disk; a case that needs a manifest in the payload writes it itself. The
// version, schema version 1, source and the 64 letters of the checksum are what the code variables
// are expected to show.
provisioning::BackendCodeSelection payload_at(const fs::path& dir) {
  return {dir, {"1.2.0", 1, 1, "x86_64-unknown-linux-gnu", {"pytorch_cuda"}, std::string(64, 'a'), "backend_code_remote"},
          true};
}

class ChildEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(ChildEnvironment, AppliesEachEntryInOrder) {
  test_support::TempDir dir;
  CaseFolders setup{dir.path()};
  setup.spec.launch_source = "runtime_on_demand_cache";
  setup.folder(setup.resources());
  // Arranging comes before the copy below, so that host values set by a case reach the child as
  // inherited ones.
  GetParam().arrange(setup);
  EnvironmentMap child = setup.host;
  build_backend_environment(child, setup.host, setup.spec,
                            setup.with_resources ? std::optional(setup.resources()) : std::nullopt,
                            setup.with_log ? std::optional(dir.path() / "backend.log") : std::nullopt);
  for (const auto& [name, expected] : GetParam().expected) {
    std::optional<std::string> wanted = expected;
    // "@resources/ffmpeg/bin" loses its "@" and is joined to the temporary root, whose path is not
    // known when the table is written.
    if (wanted && wanted->starts_with("@")) wanted = (dir.path() / wanted->substr(1)).string();
    auto found = child.find(name);
    // A variable that is absent compares as nothing, which differs from one present with an empty
    // value; several rules depend on that difference.
    EXPECT_EQ(found == child.end() ? std::nullopt : std::optional(found->second), wanted) << name;
  }
}

// The table refers to these by index, so the order is fixed: folder, version, schema version,
// source, checksum.
const std::string kCodeVariables[] = {"MORVANE_BACKEND_CODE_DIR", "MORVANE_BACKEND_CODE_VERSION",
                                      "MORVANE_BACKEND_CODE_MANIFEST_SCHEMA_VERSION",
                                      "MORVANE_BACKEND_CODE_SOURCE", "MORVANE_BACKEND_CODE_SHA256"};

// The last argument names each test after its case, so case names must be unique and usable in a
// test name, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Entries, ChildEnvironment,
    ::testing::Values(
        EnvironmentCase{"RuntimeIdentityReplacesTheHosts",
                        [](CaseFolders& s) {
                          s.host["MORVANE_RUNTIME_VERSION"] = "old";
                          // The spec gives no target, so the host's "old" must disappear rather
                          // than be passed on.
                          s.host["MORVANE_RUNTIME_TARGET"] = "old";
                          s.spec.runtime_version = "2.0.0";
                          s.spec.runtime_manifest_schema_version = 2;
                          s.spec.declared_capabilities = {"a", "pytorch_cuda"};
                        },
                        {{"MORVANE_RUNTIME_LAUNCH_SOURCE", "runtime_on_demand_cache"},
                         {"MORVANE_RUNTIME_VERSION", "2.0.0"},
                         {"MORVANE_RUNTIME_TARGET", std::nullopt},
                         {"MORVANE_RUNTIME_MANIFEST_SCHEMA_VERSION", "2"},
                         {"MORVANE_RUNTIME_DECLARED_CAPABILITIES", R"(["a","pytorch_cuda"])"}}},
        EnvironmentCase{"NoSchemaNoSchemaOrCapabilities",
                        [](CaseFolders& s) {
                          s.host["MORVANE_RUNTIME_MANIFEST_SCHEMA_VERSION"] = "2";
                          s.host["MORVANE_RUNTIME_DECLARED_CAPABILITIES"] = "[]";
                          // The spec does have a capability, but without a schema version it is
                          // not published, and the host's "[]" is removed as well.
                          s.spec.declared_capabilities = {"a"};
                        },
                        {{"MORVANE_RUNTIME_MANIFEST_SCHEMA_VERSION", std::nullopt},
                         {"MORVANE_RUNTIME_DECLARED_CAPABILITIES", std::nullopt}}},
        EnvironmentCase{"CapabilitiesThatAreNotTextGiveAnEmptyList",
                        [](CaseFolders& s) {
                          // The schema version is needed here: without it the variable would be
                          // absent and the fallback to "[]" would not be reached.
                          s.spec.runtime_manifest_schema_version = 2;
                          // The byte 0xFF never occurs in UTF-8, so writing the list as JSON
                          // throws.
                          s.spec.declared_capabilities = {"\xFF"};
                        },
                        {{"MORVANE_RUNTIME_DECLARED_CAPABILITIES", "[]"}}},
        EnvironmentCase{"NoPayloadNoCodeVariablesEvenFromTheHost",
                        [](CaseFolders& s) {
                          // The host sets all five and the spec has no payload, so each must be
                          // cleared.
                          for (const auto& name : kCodeVariables) s.host[name] = "host";
                        },
                        {{kCodeVariables[0], std::nullopt},
                         {kCodeVariables[1], std::nullopt},
                         {kCodeVariables[2], std::nullopt},
                         {kCodeVariables[3], std::nullopt},
                         {kCodeVariables[4], std::nullopt}}},
        EnvironmentCase{"APayloadGivesItsRecord",
                        [](CaseFolders& s) { s.spec.code_payload = payload_at(s.payload()); },
                        {{kCodeVariables[0], "@payload"},
                         {kCodeVariables[1], "1.2.0"},
                         {kCodeVariables[2], "1"},
                         {kCodeVariables[3], "backend_code_remote"},
                         {kCodeVariables[4], std::string(64, 'a')}}},
        EnvironmentCase{"ResourcesToolsAndPreviews",
                        [](CaseFolders& s) {
                          s.file(s.resources() / "model_manifest.json");
                          s.folder(s.resources() / "ffmpeg" / "bin");
                          s.folder(s.resources() / "voice-previews");
                        },
                        {{"MORVANE_RESOURCES_DIR", "@resources"},
                         {"MORVANE_MODEL_MANIFEST", "@resources/model_manifest.json"},
                         {"FFMPEG_BIN", "@resources/ffmpeg/bin"},
                         {"MORVANE_VOICE_PREVIEWS_DIR", "@resources/voice-previews"}}},
        EnvironmentCase{"HostValuesWinOverResources",
                        [](CaseFolders& s) {
                          s.folder(s.resources() / "ffmpeg" / "bin");
                          s.folder(s.resources() / "voice-previews");
                          s.host["FFMPEG_BIN"] = "/opt/ffmpeg";
                          // An empty value is still present in the host, so the existing folder in
                          // the resources must not replace it.
                          s.host["MORVANE_VOICE_PREVIEWS_DIR"] = "";
                        },
                        {{"FFMPEG_BIN", "/opt/ffmpeg"}, {"MORVANE_VOICE_PREVIEWS_DIR", ""}}},
        EnvironmentCase{"AFileWhereAFolderIsExpectedCountsForNothing",
                        [](CaseFolders& s) {
                          // The kinds are swapped: a file stands where the tools folder belongs
                          // and a folder where the manifest belongs, so neither variable is set.
                          s.file(s.resources() / "ffmpeg" / "bin");
                          s.folder(s.resources() / "model_manifest.json");
                        },
                        {{"FFMPEG_BIN", std::nullopt}, {"MORVANE_MODEL_MANIFEST", std::nullopt}}},
        EnvironmentCase{"NoResourceFolder",
                        [](CaseFolders& s) {
                          s.with_resources = false;
                          // The manifest is on disk, but the builder is not told of the folder and
                          // there is no working folder or payload to search.
                          s.file(s.resources() / "model_manifest.json");
                        },
                        {{"MORVANE_RESOURCES_DIR", std::nullopt}, {"MORVANE_MODEL_MANIFEST", std::nullopt}}},
        EnvironmentCase{"WorkingFolderManifestWinsWhenTheHostHasNone",
                        [](CaseFolders& s) {
                          s.spec.cwd = s.cwd();
                          // All the sources have a manifest. The variable is set from the
                          // resources, then from the payload, and last from the working folder,
                          // whose "_internal" file is tried before the top one.
                          s.spec.code_payload = payload_at(s.payload());
                          s.file(s.payload() / "model_manifest.json");
                          s.file(s.cwd() / "_internal" / "model_manifest.json");
                          s.file(s.cwd() / "model_manifest.json");
                          s.file(s.resources() / "model_manifest.json");
                        },
                        {{"MORVANE_MODEL_MANIFEST", "@runtime/_internal/model_manifest.json"}}},
        EnvironmentCase{"WorkingFolderTopManifestWhenNoInternalOne",
                        [](CaseFolders& s) {
                          s.spec.cwd = s.cwd();
                          // With no "_internal" file, the second candidate is taken.
                          s.file(s.cwd() / "model_manifest.json");
                        },
                        {{"MORVANE_MODEL_MANIFEST", "@runtime/model_manifest.json"}}},
        EnvironmentCase{"PayloadManifestWithoutWorkingFolderOne",
                        [](CaseFolders& s) {
                          // The working folder is set but holds no manifest, so the search there
                          // finds nothing and the payload's value, already written over that of
                          // the resources, stays.
                          s.spec.cwd = s.cwd();
                          s.spec.code_payload = payload_at(s.payload());
                          s.file(s.payload() / "model_manifest.json");
                          s.file(s.resources() / "model_manifest.json");
                        },
                        {{"MORVANE_MODEL_MANIFEST", "@payload/model_manifest.json"}}},
        EnvironmentCase{"PayloadManifestReplacesTheHostsValue",
                        [](CaseFolders& s) {
                          // The host's value keeps out the resources and the working folder, but
                          // not the payload, which is set without asking the host.
                          s.host["MORVANE_MODEL_MANIFEST"] = "/host/manifest.json";
                          s.spec.cwd = s.cwd();
                          s.spec.code_payload = payload_at(s.payload());
                          s.file(s.payload() / "model_manifest.json");
                          s.file(s.cwd() / "_internal" / "model_manifest.json");
                        },
                        {{"MORVANE_MODEL_MANIFEST", "@payload/model_manifest.json"}}},
        EnvironmentCase{"HostManifestKeptWithoutAPayloadOne",
                        [](CaseFolders& s) {
                          // Without a payload nothing may replace the host's value, although both
                          // other places offer a manifest.
                          s.host["MORVANE_MODEL_MANIFEST"] = "/host/manifest.json";
                          s.spec.cwd = s.cwd();
                          s.file(s.cwd() / "_internal" / "model_manifest.json");
                          s.file(s.resources() / "model_manifest.json");
                        },
                        {{"MORVANE_MODEL_MANIFEST", "/host/manifest.json"}}},
        EnvironmentCase{"FirstEngineCandidateWins",
                        [](CaseFolders& s) {
                          s.spec.cwd = s.cwd();
                          // Three candidates exist; the one under "_internal" comes first in the
                          // search, ahead of "bin" and of the resources.
                          s.file(s.cwd() / "_internal" / "bin" / "zuduvozoz-tts");
                          s.file(s.cwd() / "bin" / "zuduvozoz-tts");
                          s.file(s.resources() / "zuduvozoz" / "zuduvozoz-tts");
                        },
                        {{"MORVANE_ZUDUVOZOZ_CPP_BIN", "@runtime/_internal/bin/zuduvozoz-tts"}}},
        EnvironmentCase{"EngineFromTheResourcesWhenTheWorkingFolderHasNone",
                        [](CaseFolders& s) {
                          s.spec.cwd = s.cwd();
                          // A folder with the engine's name is not a file, so the search passes
                          // over it and goes on to the resources, where "binaries" is tried before
                          // "zuduvozoz".
                          s.folder(s.cwd() / "bin" / "zuduvozoz-tts");
                          s.file(s.resources() / "binaries" / "_internal" / "bin" / "zuduvozoz-tts");
                          s.file(s.resources() / "zuduvozoz" / "zuduvozoz-tts");
                        },
                        {{"MORVANE_ZUDUVOZOZ_CPP_BIN", "@resources/binaries/_internal/bin/zuduvozoz-tts"}}},
        EnvironmentCase{"EngineOnlyFromTheHostWithoutFolders",
                        [](CaseFolders& s) {
                          s.with_resources = false;
                          // This engine would be a valid candidate, but the host's value stops the
                          // search, and the resource folder is not passed either.
                          s.file(s.resources() / "zuduvozoz" / "zuduvozoz-tts");
                          s.host["MORVANE_ZUDUVOZOZ_CPP_BIN"] = "/host/engine";
                        },
                        {{"MORVANE_ZUDUVOZOZ_CPP_BIN", "/host/engine"}}},
        EnvironmentCase{"CredentialForEachAbsentVariable",
                        [](CaseFolders& s) {
                          // The blank and the newline around the credential must be trimmed,
                          // leaving "tok".
                          write_file(s.resources() / "installer" / "download-bearer.txt", " tok\n");
                          // Empty but present, so this variable keeps its empty value while the
                          // other one receives the credential.
                          s.host["MORVANE_MODEL_DOWNLOAD_BEARER"] = "";
                        },
                        {{"MORVANE_MODEL_DOWNLOAD_BEARER", ""}, {"MORVANE_BACKEND_RUNTIME_BEARER", "tok"}}},
        EnvironmentCase{"BlankCredentialFileSetsNothing",
                        [](CaseFolders& s) {
                          // Only white space remains to be trimmed, so there is no credential, and
                          // neither variable may appear, not even empty.
                          write_file(s.resources() / "installer" / "download-bearer.txt", " \r\n\t ");
                        },
                        {{"MORVANE_MODEL_DOWNLOAD_BEARER", std::nullopt},
                         {"MORVANE_BACKEND_RUNTIME_BEARER", std::nullopt}}},
        EnvironmentCase{"EncodingIsAlwaysReplaced",
                        [](CaseFolders& s) {
                          // The encoding variables are set without asking the host, so both values
                          // are overwritten while PATH is kept.
                          s.host["PYTHONIOENCODING"] = "latin-1";
                          s.host["PYTHONUTF8"] = "0";
                        },
                        {{"PYTHONIOENCODING", "utf-8:backslashreplace"}, {"PYTHONUTF8", "1"}, {"PATH", "/usr/bin"}}},
        EnvironmentCase{"LogPathWhenTheLogIsOpen", [](CaseFolders&) {},
                        {{"MORVANE_BACKEND_LOG_FILE", "@backend.log"}}},
        EnvironmentCase{"NoLogNoLogPath", [](CaseFolders& s) { s.with_log = false; },
                        {{"MORVANE_BACKEND_LOG_FILE", std::nullopt}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace morvane::backend
