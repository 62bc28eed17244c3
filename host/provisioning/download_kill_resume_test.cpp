// A download killed for real in the middle resumes where it stopped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "distribution_server.h"
#include "provisioning/sha256_file.h"
#include "test_support/temp_dir.h"

// posix_spawn takes the environment as an argument; passing this one gives the child the test's
// own variables.
extern char** environ;

namespace morvane::provisioning {
namespace {

namespace fs = std::filesystem;

// The harness as a child with its standard output on a pipe.
class Harness {
 public:
  explicit Harness(const std::vector<std::string>& arguments) {
    int pipe_ends[2];
    // The flag keeps both raw pipe ends out of the child. Its standard output survives the exec
    // because dup2 makes a copy without the flag.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    std::vector<std::string> owned = {MORVANE_PROVISION_TOOL};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `owned`, so they are taken only once that vector has
    // stopped growing.
    for (std::string& text : owned) argv.push_back(text.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    // The parent's write end is closed by now; were it open, reads would never reach the end of
    // the output after the child exits.
    output_ = ::fdopen(pipe_ends[0], "r");
  }
  ~Harness() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    std::fclose(output_);
  }

  // The next JSON line, or nothing at the end of the output.
  std::optional<nlohmann::json> next() {
    char* line = nullptr;
    std::size_t capacity = 0;
    // getline allocates the buffer, which has to be freed even when it reports the end of the
    // output.
    const ssize_t length = ::getline(&line, &capacity, output_);
    std::optional<nlohmann::json> value;
    if (length > 0) value = nlohmann::json::parse(std::string(line, static_cast<std::size_t>(length)));
    std::free(line);
    return value;
  }

  void kill() { ::kill(pid_, SIGKILL); }
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Marks the child as reaped, so the destructor does not signal a process number that the
    // system may have given to another process.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FILE* output_ = nullptr;
};

TEST(DownloadKillAndResume, ResumesAfterSigkill) {
  test_support::TempDir dir;
  fs::create_directories(dir.path() / "served");
  std::string content(4 * 1024 * 1024, '\0');
  // The bytes repeat every 253 positions, so a block written at an offset wrong by a power of two
  // changes the digest compared at the end.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 131) % 253);
  std::ofstream(dir.path() / "served" / "runtime.zip", std::ios::binary) << content;
  test_support::DistributionServer server(dir.path() / "served", dir.path() / "requests.jsonl");
  // At 1 MiB per second the 4 MiB file takes about four seconds, which leaves ample time to kill
  // the child after 256 KiB.
  server.set_default(test_support::ServedAnswer{.bytes_per_second = 1024 * 1024});
  const fs::path destination = dir.path() / "downloads" / "runtime.zip";
  const std::vector<std::string> arguments = {"download", server.url("/runtime.zip"),
                                              destination.string(), "--expected-size",
                                              std::to_string(content.size())};
  {
    Harness first(arguments);
    while (std::optional<nlohmann::json> line = first.next()) {
      if ((*line)["payload"]["downloaded_bytes"].get<std::uint64_t>() >= 256 * 1024) break;
    }
    first.kill();
    EXPECT_EQ(WTERMSIG(first.wait()), SIGKILL);
  }
  // Measured only after the child is reaped, when it can no longer write to the file.
  const std::uint64_t kept = fs::file_size(destination);
  ASSERT_GE(kept, 256u * 1024);
  ASSERT_LT(kept, content.size());

  server.set_default({});
  Harness second(arguments);
  std::optional<nlohmann::json> line = second.next();
  ASSERT_TRUE(line);
  EXPECT_EQ((*line)["payload"]["message"], "Retomando download do backend local.");
  EXPECT_EQ((*line)["payload"]["downloaded_bytes"], kept);
  // Reading to the end before waiting keeps the child from blocking on a full pipe. The last line
  // is the result, not a progress record.
  std::optional<nlohmann::json> last;
  while ((line = second.next())) last = line;
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, nlohmann::json({{"ok", nullptr}}));
  EXPECT_EQ(second.wait(), 0);

  std::ifstream log(dir.path() / "requests.jsonl");
  std::vector<nlohmann::json> requests;
  for (std::string text; std::getline(log, text);) requests.push_back(nlohmann::json::parse(text));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0]["range"].is_null());
  // The open-ended range starts at the first byte not yet on disk: with 300000 bytes kept, it is
  // "bytes=300000-".
  EXPECT_EQ(requests[1]["range"], "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(requests[1]["method"], "GET");
  EXPECT_EQ(requests[1]["path"], "/runtime.zip");

  std::ofstream(dir.path() / "source.zip", std::ios::binary) << content;
  EXPECT_EQ(*sha256_file(destination), *sha256_file(dir.path() / "source.zip"));
}

}  // namespace
}  // namespace morvane::provisioning
