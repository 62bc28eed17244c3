// The code payload chosen for one launch.
#pragma once

#include <filesystem>

#include "provisioning/code_cache_record.h"

namespace morvane::provisioning {

struct BackendCodeSelection {
  // The installed payload folder: the code cache joined with the version.
  std::filesystem::path dir;
  BackendCodeCacheRecord record;
  // True for a new candidate that only a successful launch makes active.
  bool pending_activation = false;

  bool operator==(const BackendCodeSelection&) const = default;
};

}  // namespace morvane::provisioning
