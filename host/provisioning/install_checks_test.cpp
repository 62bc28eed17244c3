/*
 * Checks the path rules, the search for the executable, the tree copy and the required-file check
 * against real files in temporary folders. Each test builds a small tree with the write helper,
 * calls the function and compares the result or the full message. The tests for links and search
 * order build trees in which a different traversal would give another answer.
 */
#include "provisioning/install_checks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "provisioning/safe_paths.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so a test can name a nested file directly. The stream is a
// temporary that closes at the end of the statement, so the content is on disk when the function
// returns.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SafePaths, RelativePathRule) {
  struct Case {
    const char* text;
    bool safe;
  };
  // Both separators count on every platform, so a leading backslash, a drive prefix such as "c:x"
  // and ".." after a backslash are refused. Blank text is refused too, but spaces around a usable
  // path are accepted, and so is "." alone.
  const Case cases[] = {
      {"", false},           {"   ", false},         {"/etc/passwd", false},
      {"\\lead", false},     {"C:/x", false},        {"c:x", false},
      {"\\\\server\\share", false}, {"//?/C:/x", false}, {"a/../b", false},
      {"..", false},         {"a\\..", false},       {"a/b.txt", true},
      {"a\\b.txt", true},    {"./a", true},          {".\\a\\b", true},
      {" _internal/x.dll ", true}, {".", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_safe_relative_path(c.text), c.safe) << c.text;
}

TEST(SafePaths, ArchiveEntryNames) {
  using Parts = std::vector<std::string>;
  // A ".." removes the part before it instead of being refused outright, unlike in the relative
  // path rule above.
  EXPECT_EQ(archive_entry_components("a/../b"), (Parts{"b"}));
  EXPECT_EQ(archive_entry_components("a\\b\\./c"), (Parts{"a", "b", "c"}));
  EXPECT_EQ(archive_entry_components("dir/"), (Parts{"dir"}));
  // A name that cancels itself out gives an empty list, which is a success and differs from a
  // refusal.
  EXPECT_EQ(archive_entry_components("a/.."), (Parts{}));
  EXPECT_FALSE(archive_entry_components("../a"));
  // The depth goes from one to zero at the first ".." and would fall below the root at the second.
  EXPECT_FALSE(archive_entry_components("a/../../b"));
  EXPECT_FALSE(archive_entry_components("/a"));
  EXPECT_FALSE(archive_entry_components("Z:a"));
  // The length is given because a plain literal would end at the zero byte and test only "a".
  EXPECT_FALSE(archive_entry_components(std::string("a\0b", 3)));
}

TEST(FindBackendExecutable, SearchOrderAndNames) {
  test_support::TempDir dir;
  const fs::path root = dir.path();
  EXPECT_FALSE(find_backend_executable(root / "missing"));
  // The prefix matches here, but the extension rules the file out.
  write_file(root / "morvane-backend.txt", "x");
  fs::create_directories(root / "morvane-backend");  // a folder with the name
  EXPECT_FALSE(find_backend_executable(root));
  // Covers a name in capitals with a target suffix; it also stands in a folder that the search
  // reaches later than "b".
  write_file(root / "a/MORVANE-BACKEND-X86_64-UNKNOWN-LINUX-GNU", "x");
  write_file(root / "b/c/morvane-backend", "x");
  // The subfolder listed last is searched first: "morvane-backend" (the
  // folder), then "b", whose own subfolder "c" holds the executable.
  EXPECT_EQ(find_backend_executable(root), root / "b/c/morvane-backend");
  // A match directly in the root wins over deeper ones, because a folder's files are examined
  // before any subfolder is taken from the stack.
  write_file(root / "Morvane-Backend", "x");
  EXPECT_EQ(find_backend_executable(root), root / "Morvane-Backend");
}

TEST(FindBackendExecutable, LinkedFoldersAreNotFollowed) {
  test_support::TempDir dir;
  write_file(dir.path() / "elsewhere/morvane-backend", "x");
  fs::create_directories(dir.path() / "root");
  // The only executable lies behind the link, so finding nothing proves that the link was not
  // entered.
  fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "root/link");
  EXPECT_FALSE(find_backend_executable(dir.path() / "root"));
}

TEST(CopyDirectoryTree, CopiesAndReplaces) {
  test_support::TempDir dir;
  write_file(dir.path() / "src/a.txt", "a");
  write_file(dir.path() / "src/sub/b.txt", "b");
  write_file(dir.path() / "outside/secret.txt", "s");
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "src/link");
  // An older file with the same name shows that the copy replaces content instead of keeping it or
  // failing.
  write_file(dir.path() / "dst/a.txt", "old");
  ASSERT_TRUE(copy_directory_tree(dir.path() / "src", dir.path() / "dst"));
  EXPECT_EQ(read_file(dir.path() / "dst/a.txt"), "a");
  EXPECT_EQ(read_file(dir.path() / "dst/sub/b.txt"), "b");
  EXPECT_FALSE(fs::exists(dir.path() / "dst/link"));

  // The destination can be created, so the failure comes from listing the source and the message
  // names that step.
  const Status missing = copy_directory_tree(dir.path() / "nothing", dir.path() / "dst2");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Falha ao listar diretorio de runtime '" +
                                 (dir.path() / "nothing").string() +
                                 "' para copia: No such file or directory");
  // A regular file where a parent folder is needed makes creating the destination fail. Only the
  // start of the message is compared, which leaves the system's own text open.
  write_file(dir.path() / "blocker", "x");
  const Status blocked = copy_directory_tree(dir.path() / "src", dir.path() / "blocker/dst");
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("Falha ao criar diretorio de destino '" +
                                          (dir.path() / "blocker/dst").string() +
                                          "' para runtime: "));
}

TEST(CheckRuntimeFiles, RequiredFiles) {
  test_support::TempDir dir;
  const fs::path root = dir.path();
  write_file(root / "_internal/torch/lib.so", "x");
  write_file(root / "_internal/empty.so", "");
  fs::create_directories(root / "_internal/folder");
  write_file(root / "loader/boot.py", "x");
  // Builds an entry with one capability, and sets the code loader only when loader files are
  // given, so that most cases test the capability alone.
  const auto entry = [](std::vector<std::string> files, std::vector<std::string> loader = {}) {
    BackendRuntimeEntry e;
    e.capabilities["pytorch_cuda"].required_files = std::move(files);
    if (!loader.empty()) e.code_loader = BackendRuntimeCodeLoader{1, std::move(loader)};
    return e;
  };
  const std::string r = root.string();
  struct Case {
    BackendRuntimeEntry entry;
    std::string expected;  // empty: success
  };
  // The cases cover a missing file, an empty one and a folder in place of a file; the last two
  // share a message. In the loader cases the capability's file is present, so the check gets as
  // far as the loader.
  const Case cases[] = {
      {entry({"_internal\\torch\\lib.so"}, {"loader/boot.py"}), ""},
      {entry({"_internal/none.so"}),
       "Runtime sem arquivo exigido por 'pytorch_cuda': '" + r +
           "/_internal/none.so' (No such file or directory)."},
      {entry({"_internal/empty.so"}),
       "Runtime com arquivo vazio ou invalido para 'pytorch_cuda': '" + r + "/_internal/empty.so'."},
      {entry({"_internal/folder"}),
       "Runtime com arquivo vazio ou invalido para 'pytorch_cuda': '" + r + "/_internal/folder'."},
      {entry({"_internal/torch/lib.so"}, {"loader/none.py"}),
       "Runtime sem arquivo exigido pelo code_loader: '" + r +
           "/loader/none.py' (No such file or directory)."},
      {entry({"_internal/torch/lib.so"}, {"_internal/empty.so"}),
       "Runtime com arquivo vazio ou invalido para code_loader: '" + r + "/_internal/empty.so'."},
  };
  for (const Case& c : cases) {
    const Status status = check_runtime_files(root, c.entry);
    // Success is mapped to empty text, so one comparison covers both passing and failing cases.
    EXPECT_EQ(status ? "" : status.error(), c.expected);
  }
  // Nothing is required here, so the missing root is never looked at.
  EXPECT_TRUE(check_runtime_files(root / "missing", BackendRuntimeEntry{}));
}

TEST(ContainsTrimmedValue, TrimsItemsNotTheValue) {
  // Spaces and tabs around an item are ignored, while letter case has to match exactly.
  EXPECT_TRUE(contains_pytorch_cuda({"cpu", " pytorch_cuda\t"}));
  EXPECT_FALSE(contains_pytorch_cuda({"PyTorch_CUDA"}));
  EXPECT_FALSE(contains_trimmed_value({"a"}, " a"));
  EXPECT_FALSE(contains_pytorch_cuda({}));
}

}  // namespace
}  // namespace morvane::provisioning
