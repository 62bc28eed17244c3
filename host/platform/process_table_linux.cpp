/*
 * Reads processes out of /proc and follows their parent links. proc_text fetches a whole file as
 * text and the parsers work on that copy; list_processes calls read_process for each numbered
 * directory, and descendants_of searches the finished table without going back to /proc. Since a
 * process can end between two reads, a file that cannot be read gives an empty or missing result.
 */
#include "platform/process_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <system_error>

namespace morvane::platform {

namespace {

std::string proc_path(pid_t pid, std::string_view file) {
  return "/proc/" + std::to_string(pid) + "/" + std::string(file);
}

// The label must open the line, and parsing stops at the first character that is not part of the
// number. Of the four ids in "Uid: 1000 1001 1001 1001" the first is taken, 1000, which is the
// real one.
std::optional<long> number_after(std::string_view line, std::string_view label) {
  if (line.substr(0, label.size()) != label) return std::nullopt;
  line.remove_prefix(label.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  long value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::optional<uid_t> real_uid(pid_t pid) {
  std::istringstream status(proc_text(pid, "status"));
  for (std::string line; std::getline(status, line);) {
    if (auto uid = number_after(line, "Uid:")) return static_cast<uid_t>(*uid);
  }
  return std::nullopt;
}

}  // namespace

// A process that ends between the open and the read fails the read (ESRCH),
// which a file stream would throw for.
std::string proc_text(pid_t pid, std::string_view file) {
  const std::string path = proc_path(pid, file);
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  // The loop reads until end of file because /proc gives no usable size in advance. An interrupted
  // read is tried again; another failure ends the loop and keeps what came before it.
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

std::optional<ProcessEntry> read_process(pid_t pid) {
  // The name in parentheses may hold spaces and parentheses itself: the
  // fields that follow start after the last closing one.
  const std::string stat = proc_text(pid, "stat");
  // In "42 (a) b) S 7" the last parenthesis is the one before S, so the state is S and the parent
  // 7.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long parent = 0;
  std::string skipped;
  std::uint64_t start_time = 0;
  fields >> state >> parent;
  // Fields 5 to 21 of the line, then the start time.
  for (int field = 5; field <= 21; ++field) fields >> skipped;
  // The state is field 3 and the parent field 4, so skipping 17 words leads to field 22.
  fields >> start_time;
  const auto uid = real_uid(pid);
  // A failed extraction leaves the stream failed, so this one test covers the fields before it
  // too. The uid comes from a second file, which may be gone by then.
  if (!fields || !uid) return std::nullopt;
  return ProcessEntry{pid, static_cast<pid_t>(parent), *uid, start_time};
}

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> table;
  std::error_code error;
  // If /proc cannot be opened, the iterator starts at its end and the table is empty.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number, which passes over entries such as "self" and "meminfo".
    if (parsed != std::errc() || end != name.data() + name.size()) continue;
    if (auto process = read_process(pid)) table.push_back(*process);
  }
  return table;
}

std::vector<ProcessEntry> descendants_of(pid_t root, const std::vector<ProcessEntry>& table) {
  std::vector<ProcessEntry> found;
  std::vector<pid_t> frontier{root};
  // Each round finds the children of the round before. With 11 below 10 and 12 below 11, root 10
  // gives 11, then 12, then an empty round that ends the search.
  while (!frontier.empty()) {
    std::vector<pid_t> next;
    for (const auto& process : table) {
      for (pid_t parent : frontier) {
        // An entry has one parent, so a loop of links that can be reached from the root must pass
        // through the root. Leaving the root out is what ends the search then.
        if (process.parent == parent && process.pid != root) {
          found.push_back(process);
          next.push_back(process.pid);
        }
      }
    }
    frontier = std::move(next);
  }
  return found;
}

std::optional<std::string> executable_name(pid_t pid) {
  std::error_code error;
  auto target = std::filesystem::read_symlink(proc_path(pid, "exe"), error);
  if (error) return std::nullopt;
  std::string name = target.filename().string();
  // An executable replaced on disk while it runs keeps this suffix.
  constexpr std::string_view kDeleted = " (deleted)";
  // "sleep (deleted)" has 15 characters and is cut to the first 5. A name that is nothing but the
  // suffix is kept.
  if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
  return name;
}

std::vector<std::string> command_line(pid_t pid) {
  const std::string text = proc_text(pid, "cmdline");
  std::vector<std::string> arguments;
  // Each argument ends with a zero byte: "ls", zero, "-l", zero is 6 bytes, and after the second
  // argument start is 6, so no empty one is added at the end. An empty argument in between is
  // kept.
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\0', start);
    arguments.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

}  // namespace morvane::platform
