/*
 * Judges paths from outside input purely as text, without touching the disk, so symbolic links are
 * not considered. The splitter and the test for a root or drive are shared; as_relative_path only
 * splits and joins, and keeps any ".." it is given.
 */
#include "provisioning/safe_paths.h"

#include "provisioning/text.h"

namespace morvane::provisioning {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool has_prefix_or_root(std::string_view path) {
  if (!path.empty() && is_separator(path[0])) return true;
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive;
}

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so the last component is stored too. Empty ones are dropped:
  // "a//b/" gives "a" and "b".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

bool is_plain_folder_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || has_prefix_or_root(name)) return false;
  // The explicit length 3 keeps the NUL in the set; a plain C string would end before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::filesystem::path as_relative_path(std::string_view text) {
  std::filesystem::path path;
  for (std::string_view part : components(text)) path /= std::string(part);
  return path;
}

bool is_safe_relative_path(std::string_view text) {
  const std::string_view path = trim(text);
  if (path.empty() || has_prefix_or_root(path)) return false;
  for (std::string_view part : components(path)) {
    if (part == "..") return false;
  }
  return true;
}

std::optional<std::vector<std::string>> archive_entry_components(std::string_view name) {
  if (name.find('\0') != std::string_view::npos || has_prefix_or_root(name)) return std::nullopt;
  std::vector<std::string> kept;
  for (std::string_view part : components(name)) {
    if (part == ".") continue;
    if (part == "..") {
      // Tested at each step, so "a/../../b" is refused at its second "..", when nothing is left to
      // remove.
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.emplace_back(part);
  }
  return kept;
}

}  // namespace morvane::provisioning
