/*
 * Runs the runtime install end to end against archives published in a local folder and served to
 * the code under test. Each fixture has its own data and resource folders, and variables are
 * changed through an overlay, so cases do not depend on the machine's settings. The tests tell
 * reuse from a new install by the launch source, and a kept archive from a new fetch by the number
 * of archive requests. Tables of cases share one fixture, so their loops must reset the data
 * folder or put the copy back between cases.
 */
#include "provisioning/on_demand_runtime.h"

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "test_support/files.h"
#include "test_support/provisioning_doubles.h"
#include "test_support/runtime_archives.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::kRuntimeExecutable;
using test_support::RawZipEntry;
using test_support::RecordingSink;
using test_support::runtime_entries;
using test_support::write_file;

// Schema 2 and no code loader: these cases are about the runtime alone.
const json kNoLoader = {{"code_loader", nullptr}};
const json kSchema2 = {{"schema_version", 2}};

// A served folder with runtime archives, a data folder and a resource
// folder of the test's own.
class OnDemandRuntime : public ::testing::Test {
 protected:
  OnDemandRuntime()
      : server(served.path()), publisher(served.path(), folders.path() / "local-manifest.json", server) {}
  // The overlay outlives the fixture object, so a variable set by one test would reach the next
  // without this.
  ~OnDemandRuntime() override { platform::Environment::clear_overlay(); }

  fs::path app_data() const { return folders.path() / "data"; }
  fs::path resources() const { return folders.path() / "resources"; }
  // The target is written out instead of taken from the code under test, so the expected folders
  // hold for a build with this target.
  fs::path installed(const fs::path& root, const std::string& version = "2.0.0") const {
    return runtime_install_dir(root, version, "x86_64-unknown-linux-gnu");
  }
  fs::path archive() const {
    return app_data() / "runtime/downloads/morvane-runtime-2.0.0-x86_64-unknown-linux-gnu.zip";
  }

  json publish(const std::vector<RawZipEntry>& entries, json changes = kNoLoader) {
    return publisher.publish("2.0.0", entries, changes, kSchema2);
  }
  Result<BackendLaunchSpec> ensure() { return ensure_with(app_data()); }
  // Takes a Result so that a test can pass a failure in place of the folder. "UNCONFIGURED" is the
  // text that public_key_line reads as no key.
  Result<BackendLaunchSpec> ensure_with(Result<fs::path> data) {
    ProvisioningContext context{std::move(data), resources(), sink, "UNCONFIGURED\n",
                                test_support::timings_without_pauses()};
    return ensure_on_demand_runtime(context);
  }
  // Adds a bool, 1 for a path under "/runtime/" and 0 for others, so requests for other things do
  // not disturb the count.
  std::size_t archive_requests() const {
    std::size_t count = 0;
    for (const auto& request : server.requests()) count += request.path.starts_with("/runtime/");
    return count;
  }

  // The order of declaration matters: the server and the publisher take paths from the two
  // folders, and the publisher takes the server, so they are built after them and destroyed before
  // them.
  test_support::TempDir served;
  test_support::TempDir folders;
  test_support::DistributionServer server;
  test_support::RuntimePublisher publisher;
  RecordingSink sink;
};

// Checks the complete launch once for a fresh install, then that a second call gives the same
// launch from the copy on disk.
TEST_F(OnDemandRuntime, AFirstCallInstallsAndTheNextReusesTheCopy) {
  const json manifest = publish(runtime_entries("exe"));
  Result<BackendLaunchSpec> first = ensure();
  ASSERT_TRUE(first) << first.error();
  const fs::path folder = installed(app_data());
  EXPECT_EQ(first->program, (folder / kRuntimeExecutable).string());
  EXPECT_EQ(first->args, (std::vector<std::string>{"--host", "127.0.0.1", "--port", "0"}));
  EXPECT_EQ(first->cwd, folder);
  EXPECT_EQ(first->launch_source, "runtime_on_demand_download");
  EXPECT_EQ(first->runtime_version, "2.0.0");
  EXPECT_EQ(first->runtime_target, "x86_64-unknown-linux-gnu");
  EXPECT_EQ(first->runtime_manifest_schema_version, 2u);
  EXPECT_EQ(first->declared_capabilities, (std::vector<std::string>{"espeak", "pytorch_cuda"}));
  EXPECT_FALSE(first->code_payload);
  // The archive stays after the install; rebuilding a broken copy without a fetch depends on it.
  EXPECT_TRUE(fs::is_regular_file(archive()));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "2.0.0-x86_64-unknown-linux-gnu-extracting"));
  ASSERT_FALSE(sink.events.empty());
  EXPECT_EQ(sink.events.back().status, "completed");
  EXPECT_EQ(sink.events.back().artifact, "runtime");
  EXPECT_EQ(sink.events.back().source, std::string(manifest["runtimes"]["x86_64-unknown-linux-gnu"]["url"]));
  EXPECT_EQ(archive_requests(), 1u);

  // Cleared so that the last check sees only what the second call reports.
  sink.events.clear();
  Result<BackendLaunchSpec> second = ensure();
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->launch_source, "runtime_on_demand_cache");
  EXPECT_EQ(second->program, first->program);
  EXPECT_EQ(second->cwd, folder);
  EXPECT_EQ(second->declared_capabilities, first->declared_capabilities);
  // Still 1, so the second call fetched nothing, and with no download there is no progress to
  // report either.
  EXPECT_EQ(archive_requests(), 1u);
  EXPECT_TRUE(sink.events.empty());
}

// An installed copy outside the data folder: where it is, and the source
// that names it.
TEST_F(OnDemandRuntime, InstallRoots) {
  // One install supplies the copy for all the cases: it is moved out of the data folder, then into
  // one root after another. The count of 1 at the end shows that no case fell back to a new fetch.
  publish(runtime_entries("exe"));
  ASSERT_TRUE(ensure());
  const fs::path copy = folders.path() / "copy";
  fs::rename(installed(app_data()), copy);
  struct Case {
    const char* name;
    fs::path root;                 // where the copy is placed
    std::optional<fs::path> data;  // the data folder, when not the usual one
    const char* source;
  };
  // In the last case the data folder is the resource folder with a trailing separator. The two
  // have equal components, so they form one entry at index 0, and the source is the data folder's.
  const Case cases[] = {
      {"resource folder", resources(), {}, "installer_runtime_cache"},
      {"LOCALAPPDATA", folders.path() / "local/Morvane", {}, "installer_runtime_cache"},
      {"resource folder that is the data folder", resources(), resources() / "", "runtime_on_demand_cache"},
  };
  // Names the parent folder only; the code under test appends "Morvane", which gives the root of
  // the second case.
  platform::Environment::set_overlay("LOCALAPPDATA", (folders.path() / "local").string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A rename does not create the folders above its destination.
    fs::create_directories(installed(c.root).parent_path());
    fs::rename(copy, installed(c.root));
    Result<BackendLaunchSpec> spec = ensure_with(c.data.value_or(app_data()));
    ASSERT_TRUE(spec) << spec.error();
    EXPECT_EQ(spec->launch_source, c.source);
    // This holds for the trailing separator too: appending "runtime" to "resources/" gives
    // "resources/runtime", with no doubled separator.
    EXPECT_EQ(spec->program, (installed(c.root) / kRuntimeExecutable).string());
    EXPECT_EQ(spec->cwd, installed(c.root));
    // Taken away again, so that the next case has a single copy to find and cannot pass by finding
    // this one.
    fs::rename(installed(c.root), copy);
  }
  EXPECT_EQ(archive_requests(), 1u);
}

TEST_F(OnDemandRuntime, ABrokenCopyIsInstalledAgainFromTheKeptArchive) {
  publish(runtime_entries("exe"));
  ASSERT_TRUE(ensure());
  const fs::path folder = installed(app_data());
  // Each breakage trips a different check: the support folder, a required file that exists but is
  // empty, and the executable. Every pass rebuilds the copy, so the next breakage starts from a
  // whole one.
  const std::function<void()> breakages[] = {
      [&] { fs::remove_all(folder / "_internal"); },
      [&] { write_file(folder / "_internal/torch/cuda.so", ""); },
      [&] { fs::remove(folder / kRuntimeExecutable); },
  };
  for (const auto& breakage : breakages) {
    breakage();
    Result<BackendLaunchSpec> spec = ensure();
    ASSERT_TRUE(spec) << spec.error();
    // The source says "download" because the install path ran, although the archive was already on
    // disk.
    EXPECT_EQ(spec->launch_source, "runtime_on_demand_download");
    // The content shows that the emptied file was restored, not merely that a launch came back.
    EXPECT_EQ(test_support::read_file(installed(app_data()) / "_internal/torch/cuda.so"), "cuda");
  }
  EXPECT_EQ(archive_requests(), 1u) << "the complete archive is not fetched again";
}

TEST_F(OnDemandRuntime, ArchiveLayouts) {
  struct Case {
    const char* name;
    std::vector<RawZipEntry> entries;
    const char* program;  // the executable's name in the installed folder
  };
  std::vector<RawZipEntry> capitalised = runtime_entries("exe");
  // The first entry is the executable; the failure cases below rely on the same position when they
  // erase it.
  capitalised[0].name = "Morvane-Backend";
  std::vector<RawZipEntry> nested = runtime_entries("exe", "dist/morvane/");
  // Lies beside the runtime's folder and not in it, so it must not reach the installed folder.
  nested.push_back({"dist/README.txt", "discarded"});
  const Case cases[] = {
      {"at the top level", runtime_entries("exe"), kRuntimeExecutable},
      {"under one top folder", nested, kRuntimeExecutable},
      {"a capitalised name", capitalised, "Morvane-Backend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Otherwise the second case would reuse the copy installed by the first, and its own layout
    // would never be unpacked.
    fs::remove_all(app_data());
    publish(c.entries);
    Result<BackendLaunchSpec> spec = ensure();
    ASSERT_TRUE(spec) << spec.error();
    EXPECT_EQ(spec->program, (installed(app_data()) / c.program).string());
    EXPECT_EQ(test_support::read_file(installed(app_data()) / c.program), "exe");
    EXPECT_TRUE(fs::is_directory(installed(app_data()) / "_internal"));
    // Neither the sibling file nor the outer folder survives: the folder holding the executable
    // was moved, and the rest went with the extraction folder.
    EXPECT_FALSE(fs::exists(installed(app_data()) / "README.txt"));
    EXPECT_FALSE(fs::exists(installed(app_data()) / "dist"));
    // Extraction has to leave the program runnable by its owner, or the launch would fail.
    EXPECT_EQ(fs::status(spec->program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  }
}

TEST_F(OnDemandRuntime, ALeftoverExtractionFolderIsCleaned) {
  publish(runtime_entries("exe"));
  const fs::path leftover = installed(app_data()).parent_path() / "2.0.0-x86_64-unknown-linux-gnu-extracting";
  // The leftover holds an executable with the expected name, so a search over an uncleaned folder
  // could pick "old" as the runtime.
  write_file(leftover / "old/morvane-backend-x86_64-unknown-linux-gnu", "old");
  Result<BackendLaunchSpec> spec = ensure();
  ASSERT_TRUE(spec) << spec.error();
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(spec->program, (installed(app_data()) / kRuntimeExecutable).string());
  // Rules out the leftover having been moved along with the new files.
  EXPECT_FALSE(fs::exists(installed(app_data()) / "old"));
}

TEST_F(OnDemandRuntime, ALocalArchiveTakesThePlaceOfTheUrl) {
  publish(runtime_entries("exe"));
  const fs::path local = folders.path() / "runtime.zip";
  fs::copy_file(served.path() / "runtime/runtime-2.0.0.zip", local);
  // The space and the newline around the path check that the variable is trimmed; the reported
  // source below is the bare path.
  platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_ZIP", " " + local.string() + "\n");
  Result<BackendLaunchSpec> spec = ensure();
  ASSERT_TRUE(spec) << spec.error();
  // The manifest still has a url, so zero requests show that the variable took its place.
  EXPECT_EQ(archive_requests(), 0u);
  ASSERT_FALSE(sink.events.empty());
  EXPECT_EQ(sink.events.back().source, local.string());
}

TEST_F(OnDemandRuntime, SizeAndDigestChecksFollowTheEntry) {
  struct Case {
    const char* name;
    json changes;
  };
  // The second case has empty changes, and that emptiness is what selects schema 2 and the digest
  // step in the loop.
  const Case cases[] = {
      {"neither size nor digest (schema 1)", {{"sha256", nullptr}, {"size_bytes", nullptr}}},
      {"a digest in capitals", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(app_data());
    json changes = c.changes;
    // Indexing a null json value turns it into an object, so this works for the case with empty
    // changes as well.
    changes["code_loader"] = nullptr;
    json manifest = publisher.publish("2.0.0", runtime_entries("exe"), changes,
                                      c.changes.empty() ? kSchema2 : json{{"schema_version", 1}});
    // The digest is known only once the archive is published. It is published a first time to
    // learn it, then again with the digest in capitals and a space on each side, and must still
    // match.
    if (c.changes.empty()) {
      std::string digest = manifest["runtimes"]["x86_64-unknown-linux-gnu"]["sha256"];
      // toupper is undefined for a negative char, hence the cast to unsigned first.
      for (char& ch : digest) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      publisher.publish("2.0.0", runtime_entries("exe"), json{{"sha256", " " + digest + " "}, {"code_loader", nullptr}},
                        kSchema2);
    }
    Result<BackendLaunchSpec> spec = ensure();
    ASSERT_TRUE(spec) << spec.error();
    EXPECT_EQ(spec->launch_source, "runtime_on_demand_download");
  }
}

// Each failure gives its message; once the publisher serves a good runtime
// of the same version, a later start installs it with nothing removed by
// hand.
TEST_F(OnDemandRuntime, FailuresAndRecovery) {
  const fs::path extracting = installed(app_data()).parent_path() / "2.0.0-x86_64-unknown-linux-gnu-extracting";
  std::vector<RawZipEntry> no_executable = runtime_entries("exe");
  // Without its first entry the archive unpacks well but holds no executable to find.
  no_executable.erase(no_executable.begin());
  std::vector<RawZipEntry> no_capability_file = runtime_entries("exe");
  // Drops the file that the expected message names as required by 'espeak', leaving the executable
  // in place.
  no_capability_file.erase(no_capability_file.begin() + 2);
  // The required file lies under "lib" and the manifest is changed to match, so the file check
  // passes and the missing support folder is what stops the install.
  const std::vector<RawZipEntry> no_internal = {{kRuntimeExecutable, "exe"}, {"lib/cuda.so", "cuda"}};
  const json only_lib = {{"capabilities", {{"pytorch_cuda", {{"required_files", {"lib/cuda.so"}}}}, {"espeak", nullptr}}},
                         {"code_loader", nullptr}};
  // The expected text may hold {digest}, {size} or {size+4}, whose values exist only after the
  // case has published its archive.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string expected;
  };
  const Case cases[] = {
      {"no entry for the target",
       [&] { publisher.publish("2.0.0", runtime_entries("exe"), {}, {{"runtimes", {{"x86_64-unknown-linux-gnu", nullptr}, {"aarch64-apple-darwin", {{"url", "x"}}}}}, {"schema_version", 1}}); },
       "Manifesto de runtime on-demand nao possui entrada para target 'x86_64-unknown-linux-gnu'."},
      {"no source",
       [&] {
         publish(runtime_entries("exe"), {{"url", nullptr}, {"code_loader", nullptr}});
         // Spaces alone count as no value; with the url gone as well, no source is left.
         platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_ZIP", "  ");
       },
       "Runtime on-demand sem origem configurada para 'x86_64-unknown-linux-gnu'. Defina MORVANE_BACKEND_RUNTIME_ZIP "
       "ou preencha url no manifesto."},
      {"a digest that differs",
       [&] { publish(runtime_entries("exe"), {{"sha256", std::string(64, 'a')}, {"code_loader", nullptr}}); },
       "SHA256 do runtime on-demand invalido. Esperado: " + std::string(64, 'a') + ", recebido: {digest}."},
      {"a size that differs",
       [&] {
         // The manifest describes the archive as published, while the variable points to the same
         // bytes plus the four of "tail", so the sizes differ by exactly 4.
         publish(runtime_entries("exe"));
         const fs::path local = folders.path() / "longer.zip";
         write_file(local, test_support::read_file(served.path() / "runtime/runtime-2.0.0.zip") + "tail");
         platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_ZIP", local.string());
       },
       "Runtime on-demand com tamanho inesperado. Esperado: {size} bytes, recebido: {size+4} bytes."},
      {"no executable", [&] { publish(no_executable); },
       "Runtime on-demand extraido sem executavel do backend em '" + extracting.string() + "'."},
      {"a capability file missing", [&] { publish(no_capability_file); },
       "Runtime on-demand extraido sem as capacidades declaradas no manifesto: Runtime sem arquivo exigido por "
       "'espeak': '" + (extracting / "_internal/torch/cuda.so").string() + "' (No such file or directory)."},
      {"no _internal", [&] { publish(no_internal, only_lib); },
       "Runtime on-demand instalado sem pasta _internal em '" + (installed(app_data()) / "_internal").string() + "'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's runtime and archive, either of which could let this case
    // succeed.
    fs::remove_all(app_data());
    // Undoes the variable set by a previous case before this one arranges its own; an empty value
    // lets the url count again.
    platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_ZIP", "");
    c.arrange();
    // Read after the arrangement, which may have written a different archive.
    const std::string published = test_support::read_file(served.path() / "runtime/runtime-2.0.0.zip");
    std::string expected = c.expected;
    // A placeholder that the text lacks is skipped, so the same three calls serve every case.
    const auto fill = [&](const std::string& name, const std::string& value) {
      if (const auto at = expected.find(name); at != std::string::npos) expected.replace(at, name.size(), value);
    };
    fill("{digest}", *sha256_file(served.path() / "runtime/runtime-2.0.0.zip"));
    fill("{size+4}", std::to_string(published.size() + 4));
    fill("{size}", std::to_string(published.size()));

    Result<BackendLaunchSpec> failed = ensure();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), expected);
    // The entry is looked up before the downloads folder is made, so this failure leaves no trace
    // on disk.
    if (std::string(c.name) == "no entry for the target") {
      EXPECT_FALSE(fs::exists(app_data())) << "nothing is written";
    }

    platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_ZIP", "");
    // The version stays the same, so the new archive has the same name in the downloads folder as
    // the one from the failed start.
    publish(runtime_entries("a good runtime"));
    Result<BackendLaunchSpec> recovered = ensure();
    if (!recovered) {
      // An archive left complete by the failed start holds other bytes
      // than the one now published: it is deleted, and the next start
      // fetches it whole.
      EXPECT_EQ(recovered.error().rfind("SHA256 do runtime on-demand invalido.", 0), 0u) << recovered.error();
      // The failed attempt has deleted the stale archive, so this one starts from nothing and has
      // to succeed.
      recovered = ensure();
    }
    ASSERT_TRUE(recovered) << recovered.error();
    EXPECT_EQ(test_support::read_file(recovered->program), "a good runtime");
  }
}

// As root, permissions do not stop writes: a file where a folder must be does.
TEST_F(OnDemandRuntime, FoldersThatCannotBeMade) {
  publish(runtime_entries("exe"));
  const fs::path downloads = app_data() / "runtime/downloads";
  // create_directories reports an error when a plain file holds the path, which works for any
  // user.
  write_file(downloads, "in the way");
  Result<BackendLaunchSpec> no_downloads = ensure();
  ASSERT_FALSE(no_downloads);
  EXPECT_TRUE(no_downloads.error().starts_with("Falha ao criar cache de downloads do runtime '" +
                                               downloads.string() + "': "))
      << no_downloads.error();

  fs::remove(downloads);
  // The parent of the install folder is the version folder. It is prepared after the fetch, so the
  // downloads folder must be usable again for this error to be reached.
  const fs::path version_folder = installed(app_data()).parent_path();
  write_file(version_folder, "in the way");
  Result<BackendLaunchSpec> no_parent = ensure();
  ASSERT_FALSE(no_parent);
  EXPECT_TRUE(no_parent.error().starts_with("Falha ao preparar pasta de instalacao do runtime '" +
                                            version_folder.string() + "': "))
      << no_parent.error();
}

TEST_F(OnDemandRuntime, WithoutADataFolder) {
  publish(runtime_entries("exe"));
  // The manifest and its entry are good here, so the failure comes from the data folder and
  // carries the cause it was given.
  Result<BackendLaunchSpec> spec = ensure_with(make_error("HOME nao definido"));
  ASSERT_FALSE(spec);
  EXPECT_EQ(spec.error(), "Falha ao localizar app_data_dir para runtime on-demand: HOME nao definido");
}

// "/a//b/" adds nothing because its components equal those of "/a/b". The relative "a/b" is kept:
// it lacks the root component.
TEST(PushUniquePath, EqualComponentsAreOnePath) {
  std::vector<fs::path> paths;
  push_unique_path(paths, "/a/b");
  push_unique_path(paths, "/a//b/");
  push_unique_path(paths, "/a/b/c");
  push_unique_path(paths, "a/b");
  EXPECT_EQ(paths, (std::vector<fs::path>{"/a/b", "/a/b/c", "a/b"}));
  // The version loses its space and newline before it becomes a folder name.
  EXPECT_EQ(runtime_install_dir("/r", " 2.0.0\n", "t"), fs::path("/r/runtime/backend/2.0.0/t"));
}

}  // namespace
}  // namespace morvane::provisioning
