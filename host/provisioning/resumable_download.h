// Fetches one large file (a runtime or code payload archive) into place:
// copies a local file, or downloads over HTTP, resuming a partial file with
// a Range request and retrying with growing pauses while no progress is
// made. The caller checks the SHA-256.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "provisioning/download_progress.h"
#include "result.h"

namespace morvane::provisioning {

struct DownloadTimings {
  std::chrono::milliseconds request_timeout = std::chrono::seconds(1800);
  std::chrono::milliseconds progress_interval = std::chrono::milliseconds(250);
  std::function<void(std::chrono::seconds)> sleep;               // default: the thread sleeps
  std::function<std::chrono::steady_clock::time_point()> now;  // default: the steady clock
};

// What one download call carries from attempt to attempt.
struct RetryState {
  std::uint32_t tries_without_progress = 0;
  std::uint64_t pause_seconds = 1;
  std::uint64_t best_size = 0;
};

// The source is an http(s) URL, a "file://" address or a local path. An
// expected size of 0 counts as unknown for HTTP.
Status download_with_resume(ProgressSink& progress, std::string_view source,
                            const std::filesystem::path& destination,
                            std::optional<std::uint64_t> expected_size,
                            const DownloadTimings& timings = {});

// After a failed attempt: pauses and answers nothing (retry), or answers the
// final message.
std::optional<std::string> plan_download_retry(ProgressSink& progress,
                                               const std::filesystem::path& destination,
                                               std::optional<std::uint64_t> expected_size,
                                               RetryState& state, const std::string& message,
                                               const DownloadTimings& timings = {});

}  // namespace morvane::provisioning
