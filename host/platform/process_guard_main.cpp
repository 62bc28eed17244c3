// The guard program (see process_guard.h). It is single-threaded, so its
// forked child may do anything before the exec.
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/process_guard.h"
#include "platform/process_handle.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace morvane::platform::process_guard {

namespace {

// The longest pause between two rounds that kill what is left of the
// tree, for a process that takes long to die; a child's end ends it early.
constexpr int kKillRoundMs = 100;

void send_message(int socket, MessageKind kind, int value) {
  const Message message{kind, value};
  (void)::send(socket, &message, sizeof message, MSG_NOSIGNAL);
}

// Reports errno through the error pipe and ends the forked child.
[[noreturn]] void fail_in_child(int error_fd) {
  const int code = errno;
  (void)!::write(error_fd, &code, sizeof code);
  ::_exit(127);
}

// Runs in the forked child: a process group of its own, nothing blocked,
// standard input from /dev/null, its outputs to the host's pipes, no other
// descriptor past the exec, and death with the guard.
[[noreturn]] void become_child(const CommandLine& line, char* const* argv, pid_t guard, int error_fd) {
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_in_child(error_fd);
  if (::getppid() != guard) ::_exit(127);
  if (::setpgid(0, 0) != 0) fail_in_child(error_fd);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0) fail_in_child(error_fd);
  if (::dup2(line.stdout_fd, STDOUT_FILENO) < 0 || ::dup2(line.stderr_fd, STDERR_FILENO) < 0) {
    fail_in_child(error_fd);
  }
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) fail_in_child(error_fd);
  if (!line.cwd.empty() && ::chdir(line.cwd.c_str()) != 0) fail_in_child(error_fd);
  ::execve(line.program.c_str(), argv, environ);
  fail_in_child(error_fd);
}

struct Start {
  pid_t pid = -1;
  int error = 0;
};

// Forks the child and waits for its exec; the guard's own environment is
// the child's.
Start start_child(const CommandLine& line) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {-1, errno};
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  std::vector<std::string> texts = line.argv;
  std::vector<char*> argv;
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const pid_t guard = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return {-1, errno};
  if (pid == 0) become_child(line, argv.data(), guard, write_end.get());
  write_end.reset();
  int code = 0;
  ssize_t got = 0;
  do {
    got = ::read(read_end.get(), &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  if (got == 0) return {pid, 0};
  ::waitpid(pid, nullptr, 0);
  return {-1, got == sizeof code ? code : EIO};
}

class Guard {
 public:
  Guard(CommandLine line, UniqueFd signals) : line_(std::move(line)), signals_(std::move(signals)) {}

  void run() {
    const Start started = start_child(line_);
    // The child holds the pipes now; the readers see their end with it.
    ::close(line_.stdout_fd);
    ::close(line_.stderr_fd);
    if (started.pid < 0) {
      send_message(line_.socket, MessageKind::Failed, started.error);
      return;
    }
    child_ = started.pid;
    send_message(line_.socket, MessageKind::Started, child_);
    serve();
    end_tree();
  }

 private:
  // Until the host lets go or ends, or a signal ends the guard.
  void serve() {
    pollfd fds[2] = {{line_.socket, POLLIN, 0}, {signals_.get(), POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents & POLLIN) {
        if (take_signals()) return;
        reap();
      }
      if (fds[0].revents == 0) continue;
      Message message{};
      const ssize_t got = ::recv(line_.socket, &message, sizeof message, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return;
      if (got == sizeof message) obey(message);
    }
  }

  // Empties the queue; true when a signal asks the guard to end.
  bool take_signals() {
    bool ending = false;
    signalfd_siginfo info{};
    while (::read(signals_.get(), &info, sizeof info) == sizeof info) ending |= info.ssi_signo != SIGCHLD;
    return ending;
  }

  void obey(const Message& message) {
    if (message.kind == MessageKind::SignalChild && !child_reaped_) ::kill(child_, message.value);
    if (message.kind == MessageKind::SignalTree) signal_tree(message.value);
  }

  void signal_tree(int signal_number) {
    // Read before anything is signalled; a process whose parent dies comes
    // to the guard and stays in the tree.
    auto below = descendants_of(::getpid(), list_processes());
    if (!child_reaped_) {
      // The group's signal reaches the child itself.
      std::erase_if(below, [this](const ProcessEntry& process) { return process.pid == child_; });
      ::kill(-child_, signal_number);
    }
    signal_processes(below, signal_number);
  }

  // Reaps every child that has ended and reports the child's own end.
  // False once the guard has no child left, so nothing below it runs.
  bool reap() {
    for (;;) {
      int status = 0;
      const pid_t pid = ::waitpid(-1, &status, WNOHANG);
      if (pid == 0) return true;
      if (pid < 0) return errno == EINTR;
      if (pid == child_ && !child_reaped_) {
        child_reaped_ = true;
        send_message(line_.socket, MessageKind::Ended, status);
      }
    }
  }

  // Every process that the tree starts meanwhile stays below the guard too,
  // so the rounds end once none is left.
  void end_tree() {
    for (;;) {
      signal_tree(SIGKILL);
      if (!reap()) return;
      pollfd ended{signals_.get(), POLLIN, 0};
      ::poll(&ended, 1, kKillRoundMs);
      take_signals();
    }
  }

  CommandLine line_;
  UniqueFd signals_;
  pid_t child_ = -1;
  bool child_reaped_ = false;
};

// Every disposition back to its default (the child inherits them), and the
// signals the guard handles taken through a descriptor.
UniqueFd take_signals_by_descriptor() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (signal_number != SIGKILL && signal_number != SIGSTOP) ::sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t handled;
  sigemptyset(&handled);
  for (int signal_number : {SIGCHLD, SIGHUP, SIGINT, SIGTERM}) sigaddset(&handled, signal_number);
  ::sigprocmask(SIG_SETMASK, &handled, nullptr);
  return UniqueFd(::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK));
}

}  // namespace

}  // namespace morvane::platform::process_guard

int main(int argc, char** argv) {
  using namespace morvane::platform::process_guard;
  auto line = parse_arguments({argv, argv + argc});
  if (!line) return 2;
  ::prctl(PR_SET_NAME, kName);
  morvane::platform::UniqueFd signals = take_signals_by_descriptor();
  if (!signals || ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    send_message(line->socket, MessageKind::Failed, errno);
    return 1;
  }
  Guard(std::move(*line), std::move(signals)).run();
  return 0;
}
