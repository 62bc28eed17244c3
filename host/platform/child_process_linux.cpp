/*
 * Starts a child by forking the host and turning the copy into the guard program, which reports
 * the child's pid back. spawn_child makes the pipes, the socket and the guard's arguments first,
 * forks, closes its copies of the guard's ends and waits for that first report. From then on
 * signals go out as messages on the socket, and the child's end comes back as a report that
 * take_report stores in status_.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/guard_image.h"
#include "platform/lifetime_thread.h"
#include "platform/process_guard.h"
#include "platform/process_table.h"

namespace morvane::platform {

namespace {

using process_guard::Message;
using process_guard::MessageKind;

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return make_error(std::strerror(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

struct GuardSocket {
  UniqueFd host_end;
  UniqueFd guard_end;
};

// SOCK_SEQPACKET keeps each message whole and still tells the reader, with a recv of 0, that the
// other end has closed.
Result<GuardSocket> make_guard_socket() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return make_error(std::strerror(errno));
  return GuardSocket{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void send_message(int socket, MessageKind kind, int value) {
  // MSG_NOSIGNAL turns a write to a guard that has gone into an error instead of a SIGPIPE, which
  // could end the host. The result can be dropped, as a later recv shows the closed socket.
  const Message message{kind, value};
  (void)::send(socket, &message, sizeof message, MSG_NOSIGNAL);
}

// What the forked guard needs, all made before the fork.
struct GuardSetup {
  int image;
  // Built before the fork because a copy forked from a threaded process may make only
  // async-signal-safe calls, and allocating is not one.
  char* const* argv;
  char* const* envp;
  int socket;
  int stdout_fd;
  int stderr_fd;
};

// Runs in the forked copy of the host, which becomes the guard. Signals
// for the host's process group (a terminal's, say) must not end the guard
// before the host, so it leads a group of its own. Only the three
// descriptors that its command line names pass the exec.
[[noreturn]] void become_guard(const GuardSetup& setup) {
  (void)::setpgid(0, 0);
  // The range is marked first and the three flags cleared after; the other way round they would be
  // marked again. Marking rather than closing keeps the image open for fexecve and the socket for
  // the failure report.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0 && ::fcntl(setup.socket, F_SETFD, 0) == 0 &&
      ::fcntl(setup.stdout_fd, F_SETFD, 0) == 0 && ::fcntl(setup.stderr_fd, F_SETFD, 0) == 0) {
    ::fexecve(setup.image, setup.argv, setup.envp);
  }
  send_message(setup.socket, MessageKind::Failed, errno);
  ::_exit(127);
}

std::vector<std::string> environment_entries(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> entries;
  entries.reserve(environment.size());
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  return entries;
}

// The pointers lead into the strings' own buffers, so `texts` must stay alive and unchanged while
// they are in use.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The guard's first report: the child's pid once its exec has succeeded,
// or the errno of what failed.
Result<pid_t> started_child(int socket) {
  Message message{};
  ssize_t got = 0;
  do {
    got = ::recv(socket, &message, sizeof message, 0);
  } while (got < 0 && errno == EINTR);
  // A guard that ended without a report gives 0 here, which becomes EIO.
  if (got != sizeof message) return make_error(std::strerror(EIO));
  if (message.kind == MessageKind::Started) return static_cast<pid_t>(message.value);
  return make_error(std::strerror(message.kind == MessageKind::Failed ? message.value : EIO));
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid, UniqueFd stdout_pipe, UniqueFd stderr_pipe, UniqueFd guard)
    : pid_(pid), stdout_(std::move(stdout_pipe)), stderr_(std::move(stderr_pipe)), guard_(std::move(guard)) {}

void ChildProcess::take_report(int flags) {
  Message message{};
  const ssize_t got = ::recv(guard_.get(), &message, sizeof message, flags);
  // The value is a raw wait status: exit code 3 arrives as 768, and a bare SIGKILL reads as death
  // by signal 9. EAGAIN and EINTR leave status_ empty, so the caller may ask again.
  if (got == sizeof message && message.kind == MessageKind::Ended) status_ = message.value;
  // The guard has gone, and its child with it (the parent-death signal).
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) status_ = SIGKILL;
}

bool ChildProcess::has_exited() {
  // Without the check, a socket closed after the final report would overwrite the real status with
  // SIGKILL.
  if (!status_) take_report(MSG_DONTWAIT);
  return status_.has_value();
}

void ChildProcess::wait() {
  while (!status_) take_report(0);
}

void ChildProcess::signal(int signal_number) {
  if (!status_) send_message(guard_.get(), MessageKind::SignalChild, signal_number);
}

void ChildProcess::signal_tree(int signal_number) {
  // Sent even after the child has exited, since others of its tree may still run.
  send_message(guard_.get(), MessageKind::SignalTree, signal_number);
}

void ChildProcess::kill_tree_and_wait() {
  signal_tree(SIGKILL);
  wait();
}

Result<std::unique_ptr<ChildProcess>> spawn_child(const ChildCommand& command) {
  std::error_code error;
  const auto program = std::filesystem::absolute(command.program, error);
  if (error) return make_error(error.message());
  const auto image = guard_image();
  if (!image) return make_error(image.error());
  const auto host = read_process(::getpid());
  if (!host) return make_error(std::strerror(ESRCH));
  auto out = make_pipe();
  if (!out) return std::move(out).take_error();
  auto err = make_pipe();
  if (!err) return std::move(err).take_error();
  auto socket = make_guard_socket();
  if (!socket) return std::move(socket).take_error();

  std::vector<std::string> child_argv{command.program.string()};
  child_argv.insert(child_argv.end(), command.args.begin(), command.args.end());
  auto argv_texts = process_guard::to_arguments({{host->pid, host->start_time},
                                                 socket->guard_end.get(),
                                                 out->write_end.get(),
                                                 err->write_end.get(),
                                                 command.cwd ? command.cwd->string() : std::string(),
                                                 program.string(),
                                                 std::move(child_argv)});
  auto env_texts = environment_entries(command.environment);
  auto argv = pointers_to(argv_texts);
  auto envp = pointers_to(env_texts);
  const GuardSetup setup{*image, argv.data(), envp.data(), socket->guard_end.get(), out->write_end.get(),
                         err->write_end.get()};
  // On Linux a parent-death signal fires when the thread that forked ends, not its whole process,
  // so the fork is not made on the caller's thread, which may be short-lived.
  auto forked = fork_on_lifetime_thread([&] { become_guard(setup); });
  if (!forked) return std::move(forked).take_error();
  // These copies must close before the wait: with guard_end open here, a guard that died early
  // would never give a recv of 0. With the write ends open, readers of the pipes would never see
  // their end.
  socket->guard_end.reset();
  out->write_end.reset();
  err->write_end.reset();
  auto pid = started_child(socket->host_end.get());
  if (!pid) return std::move(pid).take_error();
  return std::make_unique<ChildProcess>(*pid, std::move(out->read_end), std::move(err->read_end),
                                        std::move(socket->host_end));
}

}  // namespace morvane::platform
