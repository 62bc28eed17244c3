// A child process that the host started, with everything it starts in
// turn: the child runs under a guard of its own (see process_guard.h),
// which reaps it at once, signals it or its whole tree for the host, and
// ends the whole tree when the host lets go of the child or ends. This is
// its pid, the ends of its output pipes that the host still holds, the
// socket to its guard and, once the guard has reported it, how it ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "result.h"

namespace morvane::platform {

// What to start. The child gets exactly `environment`, standard input from
// /dev/null, and its standard output and error piped to the host.
struct ChildCommand {
  std::filesystem::path program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
  std::map<std::string, std::string> environment;
};

class ChildProcess {
 public:
  ChildProcess(pid_t pid, UniqueFd stdout_pipe, UniqueFd stderr_pipe, UniqueFd guard);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Letting go of the child ends whatever still runs of its tree.
  ~ChildProcess() = default;

  pid_t pid() const { return pid_; }

  // The read ends of the output pipes; empty once taken.
  UniqueFd take_stdout() { return std::move(stdout_); }
  UniqueFd take_stderr() { return std::move(stderr_); }

  // Whether the child itself has exited; never blocks.
  bool has_exited();
  // Blocks until the child itself has exited.
  void wait();
  // Its wait status once it has exited. A guard that ended unasked took
  // the child with it: SIGKILL.
  std::optional<int> exit_status() const { return status_; }

  // A signal to the child alone, unless it has exited.
  void signal(int signal_number);
  // A signal to the child's process group, while it runs, and to every
  // process below its guard: all that the child started, also what moved
  // to a group or session of its own or lost its parent.
  void signal_tree(int signal_number);
  // Kills the whole tree at once and waits for the child.
  void kill_tree_and_wait();

 private:
  // Reads the guard's next report, waiting for it unless MSG_DONTWAIT.
  void take_report(int flags);

  pid_t pid_;
  UniqueFd stdout_;
  UniqueFd stderr_;
  UniqueFd guard_;
  std::optional<int> status_;
};

// Starts the child under its guard, in a process group of its own, with no
// descriptor of the host but its three standard streams. The pipes are
// close-on-exec in the host, so no other child inherits them. Nothing of
// the child's tree outlives the host, however the host ends (a crash,
// SIGKILL, the OOM killer). A relative program path is made absolute
// first, since the child's working folder would otherwise change what it
// names. The error is the system's text.
Result<std::unique_ptr<ChildProcess>> spawn_child(const ChildCommand& command);

}  // namespace morvane::platform
