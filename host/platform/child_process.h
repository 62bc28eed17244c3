// A child process that the host started: its process id, the process
// group it leads, the ends of its output pipes that the host still holds,
// and whether it has been reaped. A reaped child is never signalled again,
// since its id may belong to another process by then.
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
  ChildProcess(pid_t pid, UniqueFd stdout_pipe, UniqueFd stderr_pipe);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The read ends of the output pipes; empty once taken.
  UniqueFd take_stdout() { return std::move(stdout_); }
  UniqueFd take_stderr() { return std::move(stderr_); }

  // Reaps the child if it has exited; never blocks.
  bool has_exited();
  // Blocks until the child has exited, then reaps it.
  void wait();
  // The wait status once reaped.
  std::optional<int> exit_status() const { return status_; }

  // Sends a signal to the child alone, or to its whole process group,
  // unless it has been reaped.
  void signal(int signal_number);
  void signal_group(int signal_number);

 private:
  pid_t pid_;
  UniqueFd stdout_;
  UniqueFd stderr_;
  std::optional<int> status_;
};

// Starts the child in a process group of its own, with no descriptor of
// the host but its three standard streams. The pipes are close-on-exec in
// the host, so no other child inherits them. The child is killed when the
// host ends, however it ends (a crash, SIGKILL, the OOM killer).
// A relative program path is made absolute first, since the child's
// working folder would otherwise change what it names. The error is the
// system's text.
Result<std::unique_ptr<ChildProcess>> spawn_child(const ChildCommand& command);

}  // namespace morvane::platform
