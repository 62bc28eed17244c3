/*
 * Runs validate_code_payload on real temporary folders and compares the exact error texts. A table
 * of cases varies one sound manifest against a fixed record and a fixed set of files, and two
 * further tests cover symbolic links and a folder in the manifest's place. The messages are part
 * of what is tested, so a change of wording in the check must be made here too.
 */
#include "provisioning/code_payload_check.h"

#include <gtest/gtest.h>

#include "test_support/code_payloads.h"
#include "test_support/files.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;
using test_support::OrderedJson;
using test_support::payload_manifest;
using test_support::write_file;

// Validation compares only the version and the loader API version, the first and third values; the
// others just complete the record.
BackendCodeCacheRecord record_of(const std::string& version) {
  return {version, 1, 1, "x86_64-unknown-linux-gnu", {"pytorch_cuda"}, std::string(64, 'a'),
          "backend_code_remote"};
}

// The manifest is taken by value, so the shared good one stays as it was and calls can be nested
// to change two keys.
OrderedJson with(OrderedJson manifest, const std::string& key, OrderedJson value) {
  manifest[key] = std::move(value);
  return manifest;
}

// One payload folder per case: its manifest text, and files beside it.
TEST(ValidateCodePayload, ManifestAgainstTheRecord) {
  // The last two names are spelled with a backslash and a leading "./", yet must resolve to the
  // lib/util.py and lib/more.py written for each case.
  const OrderedJson good = payload_manifest("1.2.0", {"server.py", "lib\\util.py", "./lib/more.py"});
  struct Case {
    const char* name;
    std::string manifest;  // empty: no manifest file
    std::string expected;  // empty: accepted; a trailing "*" matches a prefix
  };
  const std::string diverges = "payload-manifest.json diverge do manifesto assinado do backend.";
  // Each row breaks one thing, so its message tells which step refused it. In the repeated-version
  // row, the first field ends at column 19 and the first version pair fills columns 21 to 37, so
  // column 39 is the opening quote of the second "version" key.
  const Case cases[] = {
      {"agrees", good.dump(), ""},
      {"blanks around version and entry point",
       with(with(good, "version", " 1.2.0\t"), "entrypoint", " server.py:run_backend_server ").dump(), ""},
      {"an unknown key is ignored", with(good, "notes", "x").dump(), ""},
      {"no manifest", "", "Payload de backend sem 'payload-manifest.json': No such file or directory"},
      {"not JSON", "{", "payload-manifest.json invalido: *"},
      {"missing entrypoint", [&] { OrderedJson m = good; m.erase("entrypoint"); return m.dump(); }(),
       "payload-manifest.json invalido: missing field `entrypoint` at line 1 column *"},
      {"repeated version",
       R"({"schema_version":1,"version":"1.2.0","version":"1.2.0","required_runtime_loader_api_version":1,)"
       R"("entrypoint":"server.py:run_backend_server","required_files":["server.py"]})",
       "payload-manifest.json invalido: duplicate field `version` at line 1 column 39"},
      {"schema 2", with(good, "schema_version", 2).dump(), diverges},
      {"another version", with(good, "version", "1.2.1").dump(), diverges},
      {"another version in case only", with(good, "version", "1.2.0-RC").dump(), diverges},
      {"another loader", with(good, "required_runtime_loader_api_version", 2).dump(), diverges},
      {"another entry point", with(good, "entrypoint", "main.py:run").dump(), diverges},
      {"no required files", with(good, "required_files", OrderedJson::array()).dump(), diverges},
      {"a parent step", with(good, "required_files", {"server.py", "lib/../../x"}).dump(),
       "Payload de backend possui caminho inseguro: 'lib/../../x'."},
      {"an absolute path", with(good, "required_files", {"/etc/passwd"}).dump(),
       "Payload de backend possui caminho inseguro: '/etc/passwd'."},
      {"a missing file", with(good, "required_files", {"server.py", "absent.py"}).dump(),
       "Payload de backend sem arquivo exigido '{dir}/absent.py': No such file or directory"},
      {"an empty file", with(good, "required_files", {"empty.py"}).dump(),
       "Payload de backend possui arquivo vazio: '{dir}/empty.py'."},
      {"a folder", with(good, "required_files", {"lib"}).dump(),
       "Payload de backend possui arquivo vazio: '{dir}/lib'."},
  };
  // A new folder for each case keeps one row's manifest from being read by the next, which matters
  // for the row that writes none.
  for (const Case& c : cases) {
    test_support::TempDir dir;
    write_file(dir.path() / "server.py", "run");
    write_file(dir.path() / "lib/util.py", "u");
    write_file(dir.path() / "lib/more.py", "m");
    write_file(dir.path() / "empty.py", "");
    if (!c.manifest.empty()) write_file(dir.path() / "payload-manifest.json", c.manifest);
    Status status = validate_code_payload(dir.path(), record_of("1.2.0"));
    std::string expected = c.expected;
    // The temporary path is known only at run time, so the five characters of "{dir}" are swapped
    // for it here, before the comparison.
    if (const auto at = expected.find("{dir}"); at != std::string::npos) {
      expected.replace(at, 5, dir.path().string());
    }
    if (expected.empty()) {
      EXPECT_TRUE(status) << c.name << ": " << status.error();
    } else if (expected.back() == '*') {
      // A wrongly accepted payload ends the whole test here, later rows included, before its error
      // text is read.
      ASSERT_FALSE(status) << c.name;
      EXPECT_TRUE(status.error().starts_with(expected.substr(0, expected.size() - 1)))
          << c.name << ": " << status.error();
    } else {
      ASSERT_FALSE(status) << c.name;
      EXPECT_EQ(status.error(), expected) << c.name;
    }
  }
}

// server.py links to a file with content and passes; dangling.py links to gone.py, which does not
// exist. Files are checked in order, so an error about the second also shows that the first was
// accepted. The message names the link, not its target.
TEST(ValidateCodePayload, LinkedFilesCountByWhatTheyName) {
  test_support::TempDir dir;
  write_file(dir.path() / "payload-manifest.json",
             payload_manifest("1.2.0", {"server.py", "dangling.py"}).dump());
  write_file(dir.path() / "real.py", "x");
  fs::create_symlink(dir.path() / "real.py", dir.path() / "server.py");
  fs::create_symlink(dir.path() / "gone.py", dir.path() / "dangling.py");
  Status status = validate_code_payload(dir.path(), record_of("1.2.0"));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Payload de backend sem arquivo exigido '" + (dir.path() / "dangling.py").string() +
                                "': No such file or directory");
}

// The name exists but cannot be read as a file, so the system's reason differs from that of an
// absent manifest while the prefix stays the same.
TEST(ValidateCodePayload, ManifestThatIsAFolder) {
  test_support::TempDir dir;
  fs::create_directories(dir.path() / "payload-manifest.json");
  Status status = validate_code_payload(dir.path(), record_of("1.2.0"));
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Payload de backend sem 'payload-manifest.json': Is a directory");
}

}  // namespace
}  // namespace morvane::provisioning
