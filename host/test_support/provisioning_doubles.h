// What provisioning is handed in place of the application's own: a progress
// sink that keeps every event, and download timings that never pause.
#pragma once

#include <chrono>
#include <vector>

#include "provisioning/download_progress.h"
#include "provisioning/resumable_download.h"

namespace morvane::test_support {

class RecordingSink final : public provisioning::ProgressSink {
 public:
  void send(const provisioning::RuntimeDownloadProgress& progress) override { events.push_back(progress); }
  std::vector<provisioning::RuntimeDownloadProgress> events;
};

inline provisioning::DownloadTimings timings_without_pauses() {
  provisioning::DownloadTimings timings;
  timings.sleep = [](std::chrono::seconds) {};
  return timings;
}

}  // namespace morvane::test_support
