/*
 * Logs short records through an spdlog logger into real files and compares the bytes that are
 * left. Each table row gets a temporary folder of its own, seeds the log file or leaves it out,
 * runs its records and reads the file back after logger and sink have been destroyed. The second
 * test puts a folder where the log file should be, so that the sink has nothing to write to.
 */
#include "log/capped_file_sink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <spdlog/logger.h>

#include "test_support/files.h"
#include "test_support/temp_dir.h"

namespace morvane::log {
namespace {

using test_support::read_file;

void write_file(const std::filesystem::path& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is written before a sink
  // opens the file.
  std::ofstream(path, std::ios::binary) << text;
}

// Each record is its message and a newline, so lengths are exact.
void log_records(const std::filesystem::path& path, std::size_t cap,
                 const std::vector<std::string>& messages) {
  auto sink = std::make_shared<CappedFileSink>(path, cap);
  sink->set_pattern("%v");
  spdlog::logger logger("test", sink);
  for (const auto& message : messages) logger.info(message);
}

TEST(CappedFileSink, RotationCases) {
  struct Case {
    const char* name;
    std::string existing;  // file content before the run; "-" for no file
    std::size_t cap;
    std::vector<std::string> records;
    std::string expected;
  };
  const std::string big(45, 'x');
  // With the cap at 40, 30 bytes plus 12 characters and a newline make 43 and rotate, while 30
  // plus 9 and a newline make exactly 40 and stay. At a cap of 20, two ten-byte records fit and
  // the third leaves only itself.
  const Case cases[] = {
      {"a file at or over the cap at start is replaced", std::string(40, 'o'), 40, {"first"},
       "first\n"},
      {"a file under the cap is appended to", "old\n", 40, {"new"}, "old\nnew\n"},
      {"a record that would pass the cap starts a file of its own", std::string(30, 'o'), 40,
       {"0123456789ab"}, "0123456789ab\n"},
      {"a record that reaches the cap exactly stays", std::string(30, 'o'), 40, {"012345678"},
       std::string(30, 'o') + "012345678\n"},
      {"an empty file takes a record longer than the cap", "", 40, {big}, big + "\n"},
      {"no file takes a record longer than the cap", "-", 40, {big}, big + "\n"},
      {"the next record after an oversize one rotates", "-", 40, {big, "next"}, "next\n"},
      {"records are never split", "-", 20, {"aaaaaaaaa", "bbbbbbbbb", "ccccccccc"},
       "ccccccccc\n"},
  };
  for (const Case& c : cases) {
    test_support::TempDir dir;
    const auto path = dir.path() / "Morvane.log";
    if (c.existing != "-") write_file(path, c.existing);
    log_records(path, c.cap, c.records);
    EXPECT_EQ(read_file(path), c.expected) << c.name;
  }
}

TEST(CappedFileSink, AnUnopenableFileIsSkipped) {
  test_support::TempDir dir;
  std::filesystem::create_directory(dir.path() / "Morvane.log");
  auto sink = std::make_shared<CappedFileSink>(dir.path() / "Morvane.log", 40);
  EXPECT_FALSE(sink->is_open());
  spdlog::logger logger("test", sink);
  logger.info("nothing breaks");
}

}  // namespace
}  // namespace morvane::log
