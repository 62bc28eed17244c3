#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvane::platform {

namespace {

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return make_error(std::strerror(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Own process group, no blocked signals, every disposition back to its
  // default (an ignored SIGPIPE in the host must not reach the child).
  void own_group_and_default_signals() {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setflags(&attributes_,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
  }
  void stdin_from_null() { posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0); }
  // Descriptors the host inherited without close-on-exec (a lock held by
  // whoever started it, say) must not reach the child either.
  void close_all_but_standard_streams() { posix_spawn_file_actions_addclosefrom_np(&actions_, 3); }
  void output_to(int fd, int target) { posix_spawn_file_actions_adddup2(&actions_, fd, target); }
  void working_folder(const std::filesystem::path& folder) {
    posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

std::vector<std::string> environment_entries(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> entries;
  entries.reserve(environment.size());
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid, UniqueFd stdout_pipe, UniqueFd stderr_pipe)
    : pid_(pid), stdout_(std::move(stdout_pipe)), stderr_(std::move(stderr_pipe)) {}

bool ChildProcess::has_exited() {
  if (status_) return true;
  int status = 0;
  const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
  if (reaped == pid_ || (reaped < 0 && errno == ECHILD)) status_ = status;
  return status_.has_value();
}

void ChildProcess::wait() {
  while (!status_) {
    int status = 0;
    const pid_t reaped = ::waitpid(pid_, &status, 0);
    if (reaped == pid_ || (reaped < 0 && errno != EINTR)) status_ = status;
  }
}

void ChildProcess::signal(int signal_number) {
  if (status_) return;
  ::kill(pid_, signal_number);
}

void ChildProcess::signal_group(int signal_number) {
  if (status_) return;
  ::kill(-pid_, signal_number);
}

Result<std::unique_ptr<ChildProcess>> spawn_child(const ChildCommand& command) {
  std::error_code error;
  const auto program = std::filesystem::absolute(command.program, error);
  if (error) return make_error(error.message());
  auto out = make_pipe();
  if (!out) return std::move(out).take_error();
  auto err = make_pipe();
  if (!err) return std::move(err).take_error();

  SpawnSetup setup;
  setup.own_group_and_default_signals();
  setup.stdin_from_null();
  setup.output_to(out->write_end.get(), STDOUT_FILENO);
  setup.output_to(err->write_end.get(), STDERR_FILENO);
  setup.close_all_but_standard_streams();
  if (command.cwd) setup.working_folder(*command.cwd);

  std::vector<std::string> argv_texts{command.program.string()};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  auto env_texts = environment_entries(command.environment);
  auto argv = pointers_to(argv_texts);
  auto envp = pointers_to(env_texts);

  pid_t pid = 0;
  const int failed =
      ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), envp.data());
  if (failed != 0) return make_error(std::strerror(failed));
  return std::make_unique<ChildProcess>(pid, std::move(out->read_end), std::move(err->read_end));
}

}  // namespace morvane::platform
