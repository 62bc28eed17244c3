// The guard: a small program of ours under which the host runs each child,
// the counterpart of a job object. It is a child subreaper, so everything
// the child starts stays below it whatever becomes of its parent; it reaps
// the child at once and reports how it ended; it signals the child or the
// whole tree when the host asks; and once the host lets go of it or ends,
// however it ends, it kills the whole tree and exits. It leads a process
// group of its own, so signals for the host's group leave it to do so.
//
// What the host and the guard share: the guard's command line and the
// messages on the socket between them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::platform::process_guard {

inline constexpr const char* kName = "morvane-guard";

enum class MessageKind : std::int32_t {
  // Host to guard; the value is the signal.
  SignalChild,
  SignalTree,
  // Guard to host: the child's pid, the errno of a start that failed, or
  // the child's wait status.
  Started,
  Failed,
  Ended,
};

struct Message {
  MessageKind kind;
  std::int32_t value;
};

// The host that started a guard, as the guard's command line names it: a
// process below a guard whose host still runs belongs to that host.
struct HostMark {
  pid_t pid;
  std::uint64_t start_time;
};

struct CommandLine {
  HostMark host;
  int socket;
  int stdout_fd;
  int stderr_fd;
  // The child's working folder; empty for the guard's own.
  std::string cwd;
  std::string program;
  // The child's arguments, its own name first.
  std::vector<std::string> argv;
};

std::vector<std::string> to_arguments(const CommandLine& line);
std::optional<CommandLine> parse_arguments(const std::vector<std::string>& arguments);

// The host's mark when the process is a guard.
std::optional<HostMark> guard_mark(pid_t pid);

}  // namespace morvane::platform::process_guard
