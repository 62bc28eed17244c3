// One launch of the backend: what to run, and what the runtime and code
// payload behind it claim to be (the handshake holds the backend to it).
// A plain value; a rollback copies it with another payload.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "provisioning/code_selection.h"

namespace morvane::provisioning {

struct BackendLaunchSpec {
  std::string program;
  std::vector<std::string> args;
  std::optional<std::filesystem::path> cwd;
  // "custom_env", "runtime_on_demand_cache", "installer_runtime_cache" or
  // "runtime_on_demand_download".
  std::string launch_source;
  std::optional<std::string> runtime_version;
  std::optional<std::string> runtime_target;
  std::optional<std::uint32_t> runtime_manifest_schema_version;
  // Sorted by bytes, each once.
  std::vector<std::string> declared_capabilities;
  std::optional<BackendCodeSelection> code_payload;
};

}  // namespace morvane::provisioning
