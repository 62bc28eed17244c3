// The backend log: "backend.log" in the data folder's "logs", one line
// "[tag] message" per entry, for people to read. Each launch opens its own
// handle, shared with that launch's two output readers; whole lines are
// written under the handle's lock, and every handle appends.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/unique_fd.h"
#include "poisonable_mutex.h"
#include "result.h"

namespace morvane::backend {

// The host's own notes, beside "stdout" and "stderr".
inline constexpr std::string_view kHostTag = "host";

class BackendLog {
 public:
  BackendLog(std::filesystem::path path, platform::UniqueFd file)
      : path_(std::move(path)), file_(std::move(file)) {}

  const std::filesystem::path& path() const { return path_; }
  // A failed write loses the rest of that line and nothing else.
  void append(std::string_view tag, std::string_view message);

 private:
  std::filesystem::path path_;
  platform::UniqueFd file_;
  PoisonableMutex lock_;
};

using SharedBackendLog = std::shared_ptr<BackendLog>;

// Opens the log under the data folder, creating its folder; nothing when
// the folder is unknown or the file cannot be opened.
SharedBackendLog open_backend_log(const Result<std::filesystem::path>& data_dir);

// Writes one line when there is a log.
void append_backend_log(const SharedBackendLog& log, std::string_view tag, std::string_view message);

}  // namespace morvane::backend
