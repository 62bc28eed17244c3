/*
 * Exercises the whole install path against a local distribution server, with real archives,
 * temporary folders and a sink that records progress events. The fixture publishes a payload,
 * turns the resulting JSON into a manifest and installs it into a cache below its own data folder.
 * Tests then look at three things: the returned selection or error, what is left on disk, and how
 * many requests reached the server. The request counts are what tell a reused folder or a local
 * archive from a download.
 */
#include "provisioning/code_payload_install.h"

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "provisioning/code_manifest.h"
#include "provisioning/code_payload_check.h"
#include "test_support/code_payloads.h"
#include "test_support/files.h"
#include "test_support/provisioning_doubles.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;
using test_support::OrderedJson;
using test_support::payload_archive;
using test_support::RecordingSink;
using test_support::valid_payload_archive;
using test_support::payload_manifest;
using test_support::RawZipEntry;

// Throws on a manifest that does not parse, so a mistake in a test's JSON fails that test at once
// and is not taken for an install error.
BackendCodeManifest read_manifest(const OrderedJson& json) {
  Result<BackendCodeManifest> manifest = read_code_manifest(json.dump());
  if (!manifest) throw std::runtime_error(manifest.error());
  return *manifest;
}

// A served folder where payloads are published, and the code cache that
// installs them.
class InstallCodePayload : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, not the order written here. publisher takes
  // server and key, and server takes served, so each must stay declared after what it uses.
  InstallCodePayload() : server(served.path()), publisher(served.path(), server, key) {}
  // The overlay outlives a single test, so it is cleared here, where it also happens after a
  // failed ASSERT has left the test early.
  ~InstallCodePayload() override { platform::Environment::clear_overlay(); }

  Result<BackendCodeSelection> install(const OrderedJson& manifest) {
    return install_code_payload(cache(), read_manifest(manifest), sink, test_support::timings_without_pauses());
  }
  // The fixture does not create this folder, so a first install has to make both levels itself.
  fs::path cache() const { return data.path() / "runtime/backend-code"; }

  test_support::TempDir served;
  test_support::TempDir data;
  test_support::DistributionServer server;
  test_support::CodeSigningKey key;
  test_support::CodePublisher publisher;
  RecordingSink sink;
};

// Covers the full path with untidy input: a padded version, repeated and unsorted capabilities and
// an upper-case digest all have to come out normalised.
TEST_F(InstallCodePayload, DownloadsChecksUnpacksAndPlacesACandidate) {
  const std::string archive = payload_archive(payload_manifest("1.2.0", {"server.py", "lib/model.py"}),
                                              {{"lib/model.py", "weights"}});
  OrderedJson manifest = publisher.publish(
      "1.2.0", archive,
      {{"version", " 1.2.0 "}, {"required_capabilities", {"zeta", "pytorch_cuda", "zeta", "alpha"}}});
  std::string upper = manifest["sha256"];
  // toupper is defined only for unsigned char values and EOF, hence the inner cast.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  manifest["sha256"] = upper;

  Result<BackendCodeSelection> selection = install(manifest);
  ASSERT_TRUE(selection) << selection.error();
  // The manifest says " 1.2.0 ", so this also shows that the folder name comes from the trimmed
  // version.
  EXPECT_EQ(selection->dir, cache() / "1.2.0");
  EXPECT_TRUE(selection->pending_activation);
  const BackendCodeCacheRecord& record = selection->record;
  EXPECT_EQ(record.version, "1.2.0");
  EXPECT_EQ(record.schema_version, 1u);
  EXPECT_EQ(record.required_runtime_loader_api_version, 1u);
  EXPECT_EQ(record.target, "x86_64-unknown-linux-gnu");
  EXPECT_EQ(record.required_capabilities, (std::vector<std::string>{"alpha", "pytorch_cuda", "zeta"}));
  // The expected digest is computed from the served file, in lower case, although the manifest
  // carried it in upper case.
  EXPECT_EQ(record.sha256, *sha256_file(served.path() / "payloads/1.2.0.zip"));
  EXPECT_EQ(record.source, "backend_code_remote");

  EXPECT_EQ(test_support::read_file(cache() / "1.2.0/lib/model.py"), "weights");
  // A successful install keeps the archive but leaves no extraction folder, which has become the
  // version folder.
  EXPECT_TRUE(fs::is_regular_file(cache() / "downloads/morvane-backend-code-1.2.0.zip"));
  EXPECT_FALSE(fs::exists(cache() / "1.2.0-extracting"));

  const std::string url = manifest["url"];
  // At least three events are needed: the installer's opening and closing ones, and one or more
  // from the download between them.
  ASSERT_GE(sink.events.size(), 3u);
  const RuntimeDownloadProgress& first = sink.events.front();
  EXPECT_EQ(first.status, "downloading");
  EXPECT_EQ(first.artifact, "backend_code");
  EXPECT_EQ(first.downloaded_bytes, 0u);
  EXPECT_EQ(first.total_bytes, archive.size());
  EXPECT_EQ(first.message, "Baixando atualizacao do codigo do backend.");
  EXPECT_EQ(first.source, url);
  // Skips the first and last events: with five of them, i runs from 1 to 3. Writing i + 1 < size
  // avoids subtracting from an unsigned size.
  for (std::size_t i = 1; i + 1 < sink.events.size(); ++i) {
    EXPECT_EQ(sink.events[i].artifact, "runtime") << "the download's own events";
  }
  const RuntimeDownloadProgress& last = sink.events.back();
  EXPECT_EQ(last.status, "completed");
  EXPECT_EQ(last.artifact, "backend_code");
  EXPECT_EQ(last.downloaded_bytes, archive.size());
  EXPECT_EQ(last.total_bytes, archive.size());
  EXPECT_EQ(last.message, "Atualizacao do codigo do backend pronta para validacao.");
  EXPECT_EQ(last.source, url);
}

// The first install fills the cache. Events are then cleared and requests counted, so anything
// seen afterwards belongs to the second call alone.
TEST_F(InstallCodePayload, AnInstalledVersionIsTakenAgainWithoutADownload) {
  const OrderedJson manifest = publisher.publish("1.2.0", valid_payload_archive("1.2.0"));
  ASSERT_TRUE(install(manifest));
  sink.events.clear();
  const std::size_t requests = server.requests().size();

  Result<BackendCodeSelection> again = install(manifest);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->pending_activation);
  // The total is compared, not just the archive requests, so any contact with the server would
  // show.
  EXPECT_EQ(server.requests().size(), requests);
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(InstallCodePayload, ABrokenInstalledVersionAndALeftoverExtractionAreReplaced) {
  const OrderedJson manifest = publisher.publish("1.2.0", valid_payload_archive("1.2.0"));
  // This folder has no payload-manifest.json either, so validation already stops there, before it
  // gets to the empty server.py.
  test_support::write_file(cache() / "1.2.0/server.py", "");  // fails the check
  test_support::write_file(cache() / "1.2.0/stale.py", "old");
  test_support::write_file(cache() / "1.2.0-extracting/leftover.py", "old");

  Result<BackendCodeSelection> selection = install(manifest);
  ASSERT_TRUE(selection) << selection.error();
  // One request shows that the broken folder was not accepted. The missing stale.py below shows
  // that it was replaced as a whole, not written over.
  EXPECT_EQ(publisher.archive_requests("1.2.0"), 1u);
  EXPECT_FALSE(fs::exists(cache() / "1.2.0/stale.py"));
  EXPECT_FALSE(fs::exists(cache() / "1.2.0-extracting"));
  EXPECT_TRUE(validate_code_payload(cache() / "1.2.0", selection->record));
}

TEST_F(InstallCodePayload, AWrongDigestDeletesTheArchiveSoThatTheNextTryFetchesIt) {
  const std::string archive = valid_payload_archive("1.2.0");
  const OrderedJson good = publisher.publish("1.2.0", archive);
  OrderedJson wrong = good;
  // Sixty-four hexadecimal digits have the right form, and the size still matches, so only the
  // digest comparison can refuse this archive.
  wrong["sha256"] = std::string(64, 'A');

  Result<BackendCodeSelection> failed = install(wrong);
  ASSERT_FALSE(failed);
  // The expected digest appears in the manifest's own upper case, the received one in the lower
  // case in which it is computed.
  EXPECT_EQ(failed.error(), "SHA256 do payload de backend invalido. Esperado " + std::string(64, 'A') +
                                ", recebido " + std::string(good["sha256"]) + ".");
  EXPECT_FALSE(fs::exists(cache() / "downloads/morvane-backend-code-1.2.0.zip"));
  EXPECT_FALSE(fs::exists(cache() / "1.2.0"));

  ASSERT_TRUE(install(good));
  // One request for each try. Had the refused archive stayed in downloads, the second try would
  // have found it complete and the count would be 1.
  EXPECT_EQ(publisher.archive_requests("1.2.0"), 2u);
}

TEST_F(InstallCodePayload, ALocalArchiveOfTheWrongSizeIsRefusedAndItsCopyDeleted) {
  const std::string archive = valid_payload_archive("1.2.0");
  OrderedJson manifest = publisher.publish("1.2.0", archive);
  const fs::path local = data.path() / "local.zip";
  // The four extra bytes of "tail" account for the "+ 4" in the expected message. The blanks
  // around the path in the next call must be trimmed before it is used.
  test_support::write_file(local, archive + "tail");
  platform::Environment::set_overlay("MORVANE_BACKEND_CODE_ARCHIVE", "  " + local.string() + " ");

  Result<BackendCodeSelection> failed = install(manifest);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Payload de backend com tamanho inesperado (" + std::to_string(archive.size() + 4) +
                                ", esperado " + std::to_string(archive.size()) + ").");
  // Only the copy in downloads may be deleted; the file that the variable names has to survive the
  // refusal.
  EXPECT_FALSE(fs::exists(cache() / "downloads/morvane-backend-code-1.2.0.zip"));
  EXPECT_TRUE(fs::exists(local)) << "the source itself is the user's";
  // The manifest's url would have worked, so zero requests shows that the variable took precedence
  // over it.
  EXPECT_EQ(publisher.archive_requests("1.2.0"), 0u);
  ASSERT_FALSE(sink.events.empty());
  EXPECT_EQ(sink.events.front().source, local.string());
}

TEST_F(InstallCodePayload, ALocalArchiveIsCopiedAndCheckedLikeADownload) {
  const std::string archive = valid_payload_archive("1.2.0");
  const OrderedJson manifest = publisher.publish("1.2.0", archive);
  const fs::path local = data.path() / "local.zip";
  test_support::write_file(local, archive);
  platform::Environment::set_overlay("MORVANE_BACKEND_CODE_ARCHIVE", "file://" + local.string());

  Result<BackendCodeSelection> selection = install(manifest);
  ASSERT_TRUE(selection) << selection.error();
  EXPECT_EQ(publisher.archive_requests("1.2.0"), 0u);
  EXPECT_EQ(sink.events.back().source, "file://" + local.string());
}

// Each archive installs nothing: its message, and no version folder; what
// was unpacked stays in "-extracting" until the next try of that version.
TEST_F(InstallCodePayload, HostilePayloadsFailWithTheirMessage) {
  struct Case {
    const char* name;
    std::string archive;
    std::string expected;
  };
  // Validation runs before the move, so the paths in the messages lie in the extraction folder,
  // not in the version folder.
  const std::string extracting = (cache() / "1.2.0-extracting").string();
  // Each archive is published with its own size and digest, so it passes those checks and fails
  // later, on unpacking or validation. In the first row server.py appears only under names that
  // point outside the extraction folder, so the required file must be reported as missing.
  const Case cases[] = {
      {"required file only by a traversal entry",
       test_support::RawZipWriter::archive({{"payload-manifest.json", payload_manifest("1.2.0").dump()},
                                            {"../server.py", "escaped"},
                                            {"/tmp/server.py", "escaped"}}),
       "Payload de backend sem arquivo exigido '" + extracting + "/server.py': No such file or directory"},
      {"manifest of another version", payload_archive(payload_manifest("1.1.0")),
       "payload-manifest.json diverge do manifesto assinado do backend."},
      {"an empty required file",
       payload_archive(payload_manifest("1.2.0", {"server.py", "empty.py"}), {{"empty.py", ""}}),
       "Payload de backend possui arquivo vazio: '" + extracting + "/empty.py'."},
      {"not an archive", "PK-not-really-a-zip",
       "Falha ao ler zip de runtime '" + (cache() / "downloads/morvane-backend-code-1.2.0.zip").string() + "': *"},
  };
  for (const Case& c : cases) {
    const OrderedJson manifest = publisher.publish("1.2.0", c.archive);
    // All rows share one version and thus one archive name, so the cache is emptied to keep a row
    // from meeting the previous archive.
    fs::remove_all(cache());
    Result<BackendCodeSelection> failed = install(manifest);
    ASSERT_FALSE(failed) << c.name;
    // The trailing star stands for the reason given by the zip reader, whose wording is left open.
    if (c.expected.back() == '*') {
      EXPECT_TRUE(failed.error().starts_with(c.expected.substr(0, c.expected.size() - 1)))
          << c.name << ": " << failed.error();
    } else {
      EXPECT_EQ(failed.error(), c.expected) << c.name;
    }
    EXPECT_FALSE(fs::exists(cache() / "1.2.0")) << c.name;
    // From the extraction folder, "../server.py" would land exactly here.
    EXPECT_FALSE(fs::exists(cache() / "server.py")) << c.name;
    // The content is compared because /tmp is shared and may hold a server.py of its own.
    EXPECT_NE(test_support::read_file("/tmp/server.py"), "escaped") << c.name;
  }
}

TEST_F(InstallCodePayload, DownloadAndFolderFailures) {
  const OrderedJson manifest = publisher.publish("1.2.0", valid_payload_archive("1.2.0"));
  // The queued answer replaces the normal one for the next request, and the downloader's message
  // has to arrive unchanged.
  server.queue({.status = 404, .body = "no"});
  Result<BackendCodeSelection> missing = install(manifest);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Download do runtime on-demand falhou em '" + std::string(manifest["url"]) +
                                 "' (HTTP 404).");

  // As root, permissions do not stop writes: a file where a folder must be does.
  fs::remove_all(cache() / "downloads");
  // The cache folder itself still exists, so its creation succeeds and the failure comes from the
  // downloads step.
  test_support::write_file(cache() / "downloads", "in the way");
  Result<BackendCodeSelection> downloads = install(manifest);
  ASSERT_FALSE(downloads);
  EXPECT_TRUE(downloads.error().starts_with("Falha ao criar downloads do payload de backend: ")) << downloads.error();

  fs::remove_all(data.path() / "runtime");
  // The file now stands where the cache's parent folder must be, so the install fails at its first
  // step. Only the prefix is compared, as the rest is the system's own text.
  test_support::write_file(data.path() / "runtime", "in the way");
  Result<BackendCodeSelection> cache_folder = install(manifest);
  ASSERT_FALSE(cache_folder);
  EXPECT_TRUE(cache_folder.error().starts_with("Falha ao criar cache do payload de backend: "))
      << cache_folder.error();
}

}  // namespace
}  // namespace morvane::provisioning
