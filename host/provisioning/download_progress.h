// Download progress as the interface sees it: the body of the native event
// "backend-runtime-download-progress".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace morvane::shell {
class AppHandle;
}

namespace morvane::provisioning {

inline constexpr const char* kDownloadProgressEvent = "backend-runtime-download-progress";

struct RuntimeDownloadProgress {
  std::string status;  // "downloading", "retrying" or "completed"
  std::uint64_t downloaded_bytes = 0;
  std::optional<std::uint64_t> total_bytes;
  std::string message;
  std::optional<std::string> source;
  std::string artifact;  // "runtime" or "backend_code"
};

// Keys in record order; absent values are null.
nlohmann::ordered_json to_json(const RuntimeDownloadProgress& progress);

// Where provisioning sends its progress. Sending never fails the caller.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void send(const RuntimeDownloadProgress& progress) = 0;
};

// Sends each record to the page as the native event.
class AppProgressSink final : public ProgressSink {
 public:
  explicit AppProgressSink(const shell::AppHandle& app) : app_(app) {}
  void send(const RuntimeDownloadProgress& progress) override;

 private:
  const shell::AppHandle& app_;
};

void emit_download_progress(ProgressSink& sink, std::string status, std::uint64_t downloaded,
                            std::optional<std::uint64_t> total, std::string message,
                            std::optional<std::string> source);
void emit_code_download_progress(ProgressSink& sink, std::string status,
                                 std::uint64_t downloaded, std::uint64_t total,
                                 std::string message, std::string source);

}  // namespace morvane::provisioning
