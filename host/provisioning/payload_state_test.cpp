/*
 * Exercises the state files against real temporary folders: the exact JSON layout, the staged
 * replacement, the path rules and the reader's messages. record() supplies the one sample that
 * writes start from and reads are compared with. One layout test pins the text literally, which
 * lets the other tests use serialize_payload_state as their expected value. Reader cases are table
 * driven through ReadCase and a parameterized suite.
 */
#include "provisioning/payload_state.h"

#include <gtest/gtest.h>

#include "test_support/files.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Filled by position, so the order here must follow the struct's fields: version, the two numbers,
// target, capabilities, hash, source. The reader cases compare against record("1.0.0"), so a
// changed default must be changed in kFields too.
BackendCodeCacheRecord record(std::string version, std::vector<std::string> capabilities = {"pytorch_cuda"}) {
  return {std::move(version), 1, 1, "x86_64-unknown-linux-gnu", std::move(capabilities),
          "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "backend_code_remote"};
}

TEST(PayloadStateLayout, IsIndentedJsonInRecordOrder) {
  // Written out by hand because comparing with the serializer's own output would accept any change
  // of layout. Two capabilities show that each list item gets its own line.
  EXPECT_EQ(*serialize_payload_state(record("1.2.0", {"a", "pytorch_cuda"})),
            "{\n"
            "  \"version\": \"1.2.0\",\n"
            "  \"schema_version\": 1,\n"
            "  \"required_runtime_loader_api_version\": 1,\n"
            "  \"target\": \"x86_64-unknown-linux-gnu\",\n"
            "  \"required_capabilities\": [\n"
            "    \"a\",\n"
            "    \"pytorch_cuda\"\n"
            "  ],\n"
            "  \"sha256\": \"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\",\n"
            "  \"source\": \"backend_code_remote\"\n"
            "}");
  // An empty list stays on one line as "[]" instead of being spread over two.
  EXPECT_NE(serialize_payload_state(record("1.2.0", {}))->find("  \"required_capabilities\": [],\n"),
            std::string::npos);
}

TEST(PayloadStateLayout, TextThatIsNotUtf8CannotBeWritten) {
  test_support::TempDir dir;
  // The byte 0xFF cannot occur in UTF-8, so dump throws while the text is being built.
  Status written = write_payload_state(dir.path() / "active.json", record("1.2.\xFF"));
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Falha ao serializar estado do payload: invalid UTF-8 byte"))
      << written.error();
  // Holds because serialization comes before the temporary file is opened.
  EXPECT_FALSE(fs::exists(dir.path() / "active.tmp"));
}

TEST(PayloadStateWrite, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  test_support::TempDir dir;
  // The "cache" folder does not exist yet, so the first write also has to create it.
  const auto active = dir.path() / "cache" / "active.json";
  ASSERT_TRUE(write_payload_state(active, record("1.0.0")));
  ASSERT_TRUE(write_payload_state(active, record("1.1.0")));
  EXPECT_EQ(read_file(active), *serialize_payload_state(record("1.1.0")));
  // One entry in the folder means that the target is there and the temporary file is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(active.parent_path()), fs::directory_iterator()), 1);
}

TEST(PayloadStateWrite, ARejectionCreatesItsFolderAndGoesThroughItsTemporaryFile) {
  test_support::TempDir dir;
  // The version has dots of its own, which shows that ".json" is appended to the whole name and
  // that the temporary name drops nothing but that last extension.
  const auto file = payload_state_file(dir.path() / "rejected", "1.0.3-beta.15");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, dir.path() / "rejected" / "1.0.3-beta.15.json");
  auto staged = stage_payload_state(*file, record("1.0.3-beta.15"));
  ASSERT_TRUE(staged) << staged.error();
  EXPECT_EQ(staged->temporary, dir.path() / "rejected" / "1.0.3-beta.15.tmp");
  // Staging and committing are called separately here so that the state between them can be
  // observed.
  EXPECT_TRUE(fs::is_regular_file(staged->temporary));
  ASSERT_TRUE(commit_payload_state(*staged));
  EXPECT_FALSE(fs::exists(staged->temporary));
  EXPECT_EQ(read_file(*file), *serialize_payload_state(record("1.0.3-beta.15")));
}

TEST(PayloadStateWrite, AnInterruptionBeforeTheRenameLeavesTheOldFileWhole) {
  test_support::TempDir dir;
  const auto active = dir.path() / "active.json";
  ASSERT_TRUE(write_payload_state(active, record("1.0.0")));
  // The process dies here: the new file is written and flushed, not renamed.
  ASSERT_TRUE(stage_payload_state(active, record("2.0.0")));
  // Staging 2.0.0 must not have touched the target, so the file still holds the bytes of 1.0.0.
  EXPECT_EQ(read_file(active), *serialize_payload_state(record("1.0.0")));
  auto read = read_payload_state(active);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->version, "1.0.0");
  // The next write goes through the leftover temporary file.
  ASSERT_TRUE(write_payload_state(active, record("2.0.1")));
  EXPECT_EQ(read_payload_state(active)->version, "2.0.1");
  // The leftover of 2.0.0 was truncated and reused for 2.0.1, then renamed away.
  EXPECT_FALSE(fs::exists(dir.path() / "active.tmp"));
}

TEST(PayloadStateWrite, FolderFailuresHaveTheirMessages) {
  test_support::TempDir dir;
  // A regular file sits where the cache folder belongs, so creating the folder fails before
  // anything is written.
  write_file(dir.path() / "runtime" / "backend-code", "a file where the cache should be");
  const auto cache = dir.path() / "runtime" / "backend-code";
  Status written = write_payload_state(cache / "active.json", record("1.0.0"));
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Falha ao criar cache de payload '" + cache.string() + "': "))
      << written.error();
  // A name without a folder is refused up front, before the file system is touched.
  EXPECT_EQ(write_payload_state("active.json", record("1.0.0")).error(), "Caminho de estado do payload invalido.");
  // A folder occupying the temporary name makes the open for writing fail, which reaches the third
  // message.
  fs::create_directories(dir.path() / "held" / "active.tmp");
  Status blocked = write_payload_state(dir.path() / "held" / "active.json", record("1.0.0"));
  EXPECT_EQ(blocked.error(), "Falha ao gravar estado temporario do payload: Is a directory");
}

TEST(PayloadStateFiles, LiveInTheCodeCacheUnderPlainVersionNames) {
  EXPECT_EQ(*backend_code_cache_dir(fs::path("/data")), fs::path("/data/runtime/backend-code"));
  // An unresolved data folder passes its own cause through, behind the cache's prefix.
  EXPECT_EQ(backend_code_cache_dir(Result<fs::path>(make_error("sem HOME"))).error(),
            "Falha ao localizar cache do codigo do backend: sem HOME");
  for (const char* version : {"", ".", "..", "../x", "a/b"}) {
    EXPECT_EQ(payload_state_file("/cache/rejected", version), std::nullopt) << version;
  }
}

// One reader input with its outcome. The name becomes the test's suffix, so it has to be unique
// and made of characters that gtest accepts.
struct ReadCase {
  std::string name;
  std::string text;
  std::string cause;  // empty: the file reads as record("1.0.0")
};

class PayloadStateRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PayloadStateRead, FollowsTheRecordRules) {
  test_support::TempDir dir;
  const auto file = dir.path() / "active.json";
  write_file(file, GetParam().text);
  auto read = read_payload_state(file);
  if (GetParam().cause.empty()) {
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, record("1.0.0"));
  } else {
    ASSERT_FALSE(read);
    // The whole message is compared, so the path, the wording and the position are all fixed by
    // the case.
    EXPECT_EQ(read.error(), "Estado do payload de backend invalido '" + file.string() + "': " + GetParam().cause);
  }
}

// Six of the seven keys, without braces and without "source", so that each case can add, repeat or
// spoil that one. The text spans three lines, and the positions expected below count on it.
const std::string kFields =
    R"("version": "1.0.0", "schema_version": 1, "required_runtime_loader_api_version": 1,
 "target": "x86_64-unknown-linux-gnu", "required_capabilities": ["pytorch_cuda"],
 "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")";

INSTANTIATE_TEST_SUITE_P(
    Files, PayloadStateRead,
    ::testing::Values(
        ReadCase{"AsWritten", *serialize_payload_state(record("1.0.0")), ""},
        ReadCase{"AnyOrderAndExtraKeys", "{\"source\": \"backend_code_remote\", \"extra\": [1], " + kFields + "}\n\t ",
                 ""},
        ReadCase{"MissingSource", "{" + kFields + "\n}", "missing field `source` at line 4 column 1"},
        ReadCase{"RepeatedKey", "{\"source\": \"a\", \"source\": \"b\", " + kFields + "}",
                 "duplicate field `source` at line 1 column 17"},
        ReadCase{"WrongType", "{\"source\": 7, " + kFields + "}",
                 "invalid type: number, expected string at line 1 column 12"},
        ReadCase{"TrailingText", *serialize_payload_state(record("1.0.0")) + " x",
                 "trailing characters at line 11 column 3"}),
    [](const auto& info) { return info.param.name; });

TEST(PayloadStateRead, AFileThatCannotBeReadSaysWhy) {
  test_support::TempDir dir;
  // The file was never created, so the read fails before parsing and the message has the reading
  // prefix, not the one for invalid content.
  auto read = read_payload_state(dir.path() / "active.json");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "Falha ao ler estado do payload de backend '" + (dir.path() / "active.json").string() +
                              "': No such file or directory");
}

}  // namespace
}  // namespace morvane::provisioning
