// The stand-in's own folders (voice previews, saved voices' previews) and
// the one way a request's file name becomes a path in them.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace standin {

// What a request may not name: nothing, an absolute path, a ".." segment,
// or anything that resolves (through links too) outside the folder.
struct PathRefused {
  std::string detail;
};

std::variant<std::filesystem::path, PathRefused> resolve_under(const std::filesystem::path& folder,
                                                               const std::string& relative);

// STANDIN_DATA_DIR: the folder whose files outlive the stand-in, as a real
// backend keeps its data; nothing when it is not set.
std::optional<std::filesystem::path> kept_data_folder();

// The folder that holds the stand-in's files, one folder per kind:
// the kept folder, else a temporary folder made on first use that goes
// when the stand-in ends by a signal.
class DataFolder {
 public:
  const std::filesystem::path& path();
  void remove_if_temporary();

 private:
  std::once_flag made_;
  std::filesystem::path path_;
  bool temporary_ = false;
};

DataFolder& data_folder();

std::optional<std::string> read_whole_file(const std::filesystem::path& path);
// Written beside the target and renamed over it.
bool write_whole_file(const std::filesystem::path& path, const std::string& bytes);

}  // namespace standin
