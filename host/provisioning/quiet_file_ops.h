// File tests and removals whose failure only means "no": a path that
// cannot be examined is neither a file nor a folder, and a removal that
// fails leaves what it could not remove for a later attempt.
#pragma once

#include <filesystem>
#include <system_error>

namespace morvane::provisioning {

inline bool is_existing_folder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

inline bool is_existing_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

inline void remove_tree_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace morvane::provisioning
