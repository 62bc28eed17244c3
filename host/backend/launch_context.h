// What a launch needs of the running application: its folders, and the
// timings that tests shorten.
#pragma once

#include <chrono>
#include <filesystem>

#include "result.h"

namespace morvane::backend {

struct LaunchTimings {
  std::chrono::milliseconds ready_timeout{90'000};
  std::chrono::milliseconds ready_poll{250};
  std::chrono::milliseconds handshake_timeout{8'000};
};

struct HostFolders {
  // Holds the backend log and the payload state files.
  Result<std::filesystem::path> app_data_dir;
  Result<std::filesystem::path> resource_dir;

  static HostFolders of_this_process();
};

struct LaunchContext {
  HostFolders folders;
  LaunchTimings timings;
};

}  // namespace morvane::backend
