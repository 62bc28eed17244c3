/*
 * Runs the extraction on archives built entry by entry with raw names and deliberate faults, then
 * compares the folder tree, file contents, modes and exact messages. Each Extraction owns a
 * temporary folder holding both the archive and the destination, so a stray write beside "out"
 * becomes visible. The link test prepares the destination first and then runs twice in the same
 * folder.
 */
#include "provisioning/archive_extraction.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>

#include "test_support/raw_zip_writer.h"
#include "test_support/temp_dir.h"

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;
using test_support::RawZipEntry;
using test_support::RawZipWriter;

// A file that is missing or cannot be opened reads as an empty string, so comparisons here expect
// non-empty content.
std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Every file and folder below `root`, as relative generic paths.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    found.insert(fs::relative(entry.path(), root).generic_string());
  }
  return found;
}

// An archive in its own folder, extracted into "out" beside it, so that a
// write outside the destination shows up in the folder's tree.
struct Extraction {
  test_support::TempDir dir;
  fs::path archive = dir.path() / "runtime.zip";
  fs::path out = dir.path() / "out";
  // create_directory accepts a folder that already exists, so a test may fill "out" beforehand or
  // call run again. The archive is written afresh each time.
  Status run(const std::vector<RawZipEntry>& entries, bool broken = false) {
    RawZipWriter::write(archive, entries, broken);
    fs::create_directory(out);
    return extract_zip_archive(archive, out);
  }
};

TEST(ExtractZipArchive, WritesOnlySafelyNamedEntriesInsideTheDestination) {
  Extraction extraction;
  // The first seven names are absolute, carry a drive or share, or climb above the root, and they
  // are skipped without failing the run. In "a/../inside.txt" the ".." cancels "a" by name alone,
  // so no folder "a" appears in the tree. The NUL name is given its length, 3 + 1 + 8 = 12,
  // because a plain literal would end at the NUL.
  const Status status = extraction.run({
      {"../evil.txt", "x"},
      {"/absolute.txt", "x"},
      {"\\rooted.txt", "x"},
      {"C:/drive.txt", "x"},
      {"C:drive-relative.txt", "x"},
      {"\\\\server\\share\\unc.txt", "x"},
      {"a/../../escape.txt", "x"},
      {"dir\\back.txt", "back"},
      {"a/../inside.txt", "inside"},
      {"./dot.txt", "dot"},
      {"folder\\", ""},
      {"same.txt", "first"},
      {"same.txt", "second"},
      {std::string("nul\0name.txt", 12), "nul"},
  });
  ASSERT_TRUE(status) << status.error();
  // libzip hands a NUL inside a name back as a space, so that entry cannot be
  // told from one really named so, and is written under the spaced name.
  EXPECT_EQ(tree(extraction.dir.path()),
            (std::set<std::string>{"runtime.zip", "out", "out/dir", "out/dir/back.txt",
                                   "out/inside.txt", "out/dot.txt", "out/folder", "out/same.txt",
                                   "out/nul name.txt"}));
  // The backslash in "dir\\back.txt" separates components, so the text lands in a file inside
  // "dir" rather than in one file with a backslash in its name.
  EXPECT_EQ(read_file(extraction.out / "dir/back.txt"), "back");
  // Entries are written in archive order and each open truncates, which leaves the second content
  // alone in the file.
  EXPECT_EQ(read_file(extraction.out / "same.txt"), "second");
}

TEST(ExtractZipArchive, FaultsGiveTheirMessages) {
  {
    Extraction extraction;
    // The third member marks the entry as encrypted. No password is ever given, so opening entry 1
    // fails, while entry 0 has already been written and stays.
    const Status status = extraction.run({{"ok.txt", "1"}, {"secret.txt", "2", true}});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Falha ao acessar entrada 1 do zip runtime: No password provided");
    EXPECT_EQ(read_file(extraction.out / "ok.txt"), "1");
  }
  {
    Extraction extraction;
    // The fourth member gives the entry a wrong checksum. The entry opens normally and the fault
    // appears only while its data is read, hence the extraction message and not the access one.
    const Status status = extraction.run({{"bad.txt", "payload", false, true}});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Falha ao extrair arquivo '" + (extraction.out / "bad.txt").string() +
                                  "' do runtime: CRC error");
  }
  {
    Extraction extraction;
    // A broken archive is refused when libzip opens it, before any entry is looked at, so the
    // destination stays empty. Only the start of the message is compared because the cause is
    // libzip's own wording.
    const Status status = extraction.run({{"a.txt", "1"}}, true);
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().starts_with("Falha ao ler zip de runtime '" +
                                           extraction.archive.string() + "': "))
        << status.error();
    EXPECT_TRUE(tree(extraction.out).empty());
  }
  {
    test_support::TempDir dir;
    const Status status = extract_zip_archive(dir.path() / "missing.zip", dir.path());
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Falha ao abrir zip de runtime '" +
                                  (dir.path() / "missing.zip").string() +
                                  "': No such file or directory");
  }
  {
    Extraction extraction;
    // The first entry leaves a regular file called "file". For the second, mkdirat reports EEXIST,
    // which is tolerated, and openat with O_DIRECTORY then gives the "Not a directory" seen in the
    // message.
    const Status status = extraction.run({{"file", "1"}, {"file/inner.txt", "2"}});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), "Falha ao criar pasta de arquivo extraido '" +
                                  (extraction.out / "file").string() + "': Not a directory");
  }
}

TEST(ExtractZipArchive, EmptyArchiveLeavesTheDestinationEmpty) {
  Extraction extraction;
  ASSERT_TRUE(extraction.run({}));
  EXPECT_TRUE(tree(extraction.out).empty());
}

// One link stands where a parent folder is needed and the other where a file is to be written,
// which covers both openat calls.
TEST(ExtractZipArchive, NeverFollowsALinkOutOfTheDestination) {
  Extraction extraction;
  fs::create_directory(extraction.out);
  fs::create_directory(extraction.dir.path() / "outside");
  fs::create_directory_symlink(extraction.dir.path() / "outside", extraction.out / "link");
  std::ofstream(extraction.out / "file-link-target") << "keep";
  // The target does not exist, so an open that followed this link would create "target.txt" in
  // "outside", and the final emptiness check would notice it.
  fs::create_symlink(extraction.dir.path() / "outside" / "target.txt", extraction.out / "flink");
  Status status = extraction.run({{"link/x.txt", "x"}});
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().starts_with("Falha ao criar pasta de arquivo extraido '" +
                                         (extraction.out / "link").string() + "': "));
  status = extraction.run({{"flink", "x"}});
  ASSERT_FALSE(status);
  EXPECT_TRUE(status.error().starts_with("Falha ao criar arquivo extraido '")) << status.error();
  EXPECT_TRUE(fs::is_empty(extraction.dir.path() / "outside"));
}

TEST(ExtractZipArchive, BackendExecutableGetsOnlyItsOwnersExecuteBit) {
  Extraction extraction;
  // The first name matches despite its capitals, while the ".txt" suffix makes the second an
  // ordinary file. New files start without any execute bit, so only the first can show one.
  ASSERT_TRUE(extraction.run({{"rt/Morvane-Backend", "#!"}, {"rt/morvane-backend.txt", "t"},
                              {"rt/other", "o"}}));
  const auto mode = [&](const char* name) {
    struct stat info {};
    ::stat((extraction.out / name).c_str(), &info);
    return info.st_mode;
  };
  EXPECT_TRUE(mode("rt/Morvane-Backend") & S_IXUSR);
  EXPECT_FALSE(mode("rt/Morvane-Backend") & (S_ISUID | S_ISGID | S_ISVTX));
  EXPECT_FALSE(mode("rt/morvane-backend.txt") & S_IXUSR);
  EXPECT_FALSE(mode("rt/other") & S_IXUSR);
}

}  // namespace
}  // namespace morvane::provisioning
