#include "platform/link_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace morvane::platform {

namespace {

std::string system_error(int code) { return std::strerror(code); }

// Output of the opener is of no use to us; its standard input stays the
// host's own, which a browser in a terminal may need.
class OpenerStreams {
 public:
  OpenerStreams() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  ~OpenerStreams() { posix_spawn_file_actions_destroy(&actions_); }
  OpenerStreams(const OpenerStreams&) = delete;
  OpenerStreams& operator=(const OpenerStreams&) = delete;

  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

Result<int> run_link_opener(std::string_view opener, const std::string& url) {
  std::string program(opener);
  std::string argument(url);
  std::vector<char*> argv = {program.data(), argument.data(), nullptr};
  OpenerStreams streams;
  pid_t pid = 0;
  // The process's environment as it is: `environ` is never changed after
  // start-up (the host never calls setenv), so reading it here is safe.
  const int spawned = ::posix_spawnp(&pid, program.c_str(), streams.get(), nullptr, argv.data(),
                                     environ);
  if (spawned != 0) return make_error(system_error(spawned));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return make_error(system_error(errno));
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace morvane::platform
