// What provisioning needs of the running application: its two folders,
// where download progress goes, and the key that code manifests must be
// signed with.
#pragma once

#include <filesystem>
#include <string>

#include "provisioning/download_progress.h"
#include "provisioning/resumable_download.h"
#include "result.h"

namespace morvane::provisioning {

struct ProvisioningContext {
  Result<std::filesystem::path> app_data_dir;
  Result<std::filesystem::path> resource_dir;
  ProgressSink& progress;
  std::string code_public_key;
  DownloadTimings download_timings = {};
};

}  // namespace morvane::provisioning
