/*
 * Turns a CommandLine into the guard's argument list and back, and reads the host's mark from a
 * running process's arguments. Writer and readers share fixed positions, so a change of order in
 * to_arguments must be matched in parse_arguments and guard_mark.
 */
#include "platform/process_guard.h"

#include <charconv>

#include "platform/process_table.h"

namespace morvane::platform::process_guard {

namespace {

// The fixed arguments before the child's own: the name, the host's mark,
// the three descriptors, the working folder and the program.
constexpr std::size_t kFixedArguments = 7;

template <class Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end check refuses "12x"; empty
  // or out-of-range text fails through error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string mark_text(const HostMark& mark) {
  return std::to_string(mark.pid) + ":" + std::to_string(mark.start_time);
}

std::optional<HostMark> parse_mark(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // "4211:987" gives pid 4211 and start time 987; "4211:9:8" fails, as "9:8" is not a number.
  const auto pid = number<pid_t>(text.substr(0, colon));
  const auto start_time = number<std::uint64_t>(text.substr(colon + 1));
  if (!pid || !start_time) return std::nullopt;
  return HostMark{*pid, *start_time};
}

}  // namespace

// An empty cwd still takes its place, which keeps the later positions from shifting.
std::vector<std::string> to_arguments(const CommandLine& line) {
  std::vector<std::string> arguments{kName,
                                     mark_text(line.host),
                                     std::to_string(line.socket),
                                     std::to_string(line.stdout_fd),
                                     std::to_string(line.stderr_fd),
                                     line.cwd,
                                     line.program};
  arguments.insert(arguments.end(), line.argv.begin(), line.argv.end());
  return arguments;
}

std::optional<CommandLine> parse_arguments(const std::vector<std::string>& arguments) {
  // Seven entries are refused and eight accepted, so argv holds at least the child's own name.
  if (arguments.size() <= kFixedArguments || arguments[0] != kName) return std::nullopt;
  const auto host = parse_mark(arguments[1]);
  const auto socket = number<int>(arguments[2]);
  const auto stdout_fd = number<int>(arguments[3]);
  const auto stderr_fd = number<int>(arguments[4]);
  if (!host || !socket || !stdout_fd || !stderr_fd) return std::nullopt;
  return CommandLine{*host,        *socket,      *stdout_fd,
                     *stderr_fd,   arguments[5], arguments[6],
                     {arguments.begin() + kFixedArguments, arguments.end()}};
}

std::optional<HostMark> guard_mark(pid_t pid) {
  const auto arguments = command_line(pid);
  // The size is tested before indexing, since the list may be empty. The name and the mark are
  // enough here, so the rest is not parsed.
  if (arguments.size() < 2 || arguments[0] != kName) return std::nullopt;
  return parse_mark(arguments[1]);
}

}  // namespace morvane::platform::process_guard
