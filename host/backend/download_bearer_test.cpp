/*
 * Writes a credential file into a temporary resource folder and compares what the reader returns
 * with the expected token. The table covers file contents and the missing file; a folder in the
 * file's place needs its own setup and so its own test.
 */
#include "backend/download_bearer.h"

#include <gtest/gtest.h>

#include "test_support/files.h"
#include "test_support/temp_dir.h"

namespace morvane::backend {
namespace {

struct BearerCase {
  std::string name;
  std::optional<std::string> file;  // nothing: no file at all
  std::optional<std::string> token;
};

class DownloadBearer : public ::testing::TestWithParam<BearerCase> {};

TEST_P(DownloadBearer, IsTheTrimmedFileText) {
  test_support::TempDir resources;
  if (GetParam().file) {
    test_support::write_file(resources.path() / "installer" / "download-bearer.txt", *GetParam().file);
  }
  EXPECT_EQ(read_download_bearer(resources.path()), GetParam().token);
}

// The no-break space (C2 A0) shows that trimming goes beyond ASCII blanks. Its literal is split
// because the "a" after it would otherwise be read as another hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Files, DownloadBearer,
    ::testing::Values(BearerCase{"Trimmed", " tok\n", "tok"},
                      BearerCase{"InnerSpacesKept", "\xC2\xA0" "a b\r\n", "a b"},
                      BearerCase{"Blank", " \r\n\t", std::nullopt},
                      BearerCase{"Empty", "", std::nullopt},
                      BearerCase{"NotUtf8", "tok\xFF", std::nullopt},
                      BearerCase{"Missing", std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(DownloadBearerFile, AFolderInItsPlaceIsNoToken) {
  test_support::TempDir resources;
  std::filesystem::create_directories(resources.path() / "installer" / "download-bearer.txt");
  EXPECT_EQ(read_download_bearer(resources.path()), std::nullopt);
}

}  // namespace
}  // namespace morvane::backend
