#include "platform/process_table.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace morvane::platform {

namespace {

std::optional<long> number_after(std::string_view line, std::string_view label) {
  if (line.substr(0, label.size()) != label) return std::nullopt;
  line.remove_prefix(label.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  long value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::optional<ProcessEntry> read_entry(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::optional<long> parent;
  std::optional<long> uid;
  for (std::string line; std::getline(status, line);) {
    if (!parent) parent = number_after(line, "PPid:");
    if (!uid) uid = number_after(line, "Uid:");
  }
  if (!parent || !uid) return std::nullopt;
  return ProcessEntry{pid, static_cast<pid_t>(*parent), static_cast<uid_t>(*uid)};
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> table;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (parsed != std::errc() || end != name.data() + name.size()) continue;
    if (auto process = read_entry(pid)) table.push_back(*process);
  }
  return table;
}

std::vector<pid_t> descendants_of(pid_t root, const std::vector<ProcessEntry>& table) {
  std::vector<pid_t> found;
  std::vector<pid_t> frontier{root};
  while (!frontier.empty()) {
    std::vector<pid_t> next;
    for (const auto& process : table) {
      for (pid_t parent : frontier) {
        if (process.parent == parent && process.pid != root) next.push_back(process.pid);
      }
    }
    found.insert(found.end(), next.begin(), next.end());
    frontier = std::move(next);
  }
  return found;
}

std::optional<std::string> executable_name(pid_t pid) {
  std::error_code error;
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return std::nullopt;
  std::string name = target.filename().string();
  // An executable replaced on disk while it runs keeps this suffix.
  constexpr std::string_view kDeleted = " (deleted)";
  if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
  return name;
}

}  // namespace morvane::platform
