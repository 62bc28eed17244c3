#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/lifetime_thread.h"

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

// What the forked child needs, all made before the fork: between fork and
// exec a child of a threaded process may only make system calls.
struct ChildSetup {
  pid_t host;
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* cwd;
  int stdout_fd;
  int stderr_fd;
  int error_fd;
};

// Reports errno to the host through the error pipe and ends the child.
[[noreturn]] void fail_in_child(int error_fd) {
  const int code = errno;
  (void)!::write(error_fd, &code, sizeof code);
  ::_exit(127);
}

// Runs in the forked child. The parent-death signal is armed first, and a
// host that died before that is noticed by the child's new parent.
[[noreturn]] void become_child(const ChildSetup& setup) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_in_child(setup.error_fd);
  if (::getppid() != setup.host) ::_exit(127);
  if (::setpgid(0, 0) != 0) fail_in_child(setup.error_fd);
  // Every disposition back to its default (an ignored SIGPIPE in the host
  // must not reach the child), nothing blocked.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP) ::sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0) fail_in_child(setup.error_fd);
  if (::dup2(setup.stdout_fd, STDOUT_FILENO) < 0 || ::dup2(setup.stderr_fd, STDERR_FILENO) < 0) {
    fail_in_child(setup.error_fd);
  }
  // Descriptors the host inherited without close-on-exec (a lock held by
  // whoever started it, say) must not reach the program either.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) fail_in_child(setup.error_fd);
  if (setup.cwd && ::chdir(setup.cwd) != 0) fail_in_child(setup.error_fd);
  ::execve(setup.program, setup.argv, setup.envp);
  fail_in_child(setup.error_fd);
}

// Forks on the host's lifetime thread and waits for the exec; the error is
// the system's text of what failed in the child.
Result<pid_t> fork_and_exec(ChildSetup setup) {
  auto errors = make_pipe();
  if (!errors) return std::move(errors).take_error();
  setup.error_fd = errors->write_end.get();
  pid_t pid = -1;
  int fork_error = 0;
  const Status ran = run_on_lifetime_thread([&] {
    pid = ::fork();
    if (pid == 0) become_child(setup);
    if (pid < 0) fork_error = errno;
  });
  if (!ran) return make_error(ran.error());
  if (pid < 0) return make_error(std::strerror(fork_error));
  errors->write_end.reset();
  int code = 0;
  ssize_t got = 0;
  do {
    got = ::read(errors->read_end.get(), &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return pid;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return make_error(std::strerror(got == sizeof code ? code : EIO));
}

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

  std::vector<std::string> argv_texts{command.program.string()};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  auto env_texts = environment_entries(command.environment);
  auto argv = pointers_to(argv_texts);
  auto envp = pointers_to(env_texts);
  const std::string cwd = command.cwd ? command.cwd->string() : std::string();

  auto pid = fork_and_exec({::getpid(), program.c_str(), argv.data(), envp.data(),
                            command.cwd ? cwd.c_str() : nullptr, out->write_end.get(), err->write_end.get(), -1});
  if (!pid) return std::move(pid).take_error();
  return std::make_unique<ChildProcess>(*pid, std::move(out->read_end), std::move(err->read_end));
}

}  // namespace morvane::platform
