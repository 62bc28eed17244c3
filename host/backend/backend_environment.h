// The backend child's environment: the host's own, with the variables that
// tell the backend which runtime and payload it is, where its resources,
// tools, model manifest and log are, and how to encode its output.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "provisioning/launch_spec.h"

namespace morvane::backend {

using EnvironmentMap = std::map<std::string, std::string>;

// Where the backend finds the host's backend log.
inline constexpr std::string_view kBackendLogVariable = "MORVANE_BACKEND_LOG_FILE";

// Applies every entry, in order, to `child` (which starts as a copy of
// `host`). Tests of "absent in the host" read `host`, never what was
// already placed for the child.
void build_backend_environment(EnvironmentMap& child, const EnvironmentMap& host,
                               const provisioning::BackendLaunchSpec& spec,
                               const std::optional<std::filesystem::path>& resource_dir,
                               const std::optional<std::filesystem::path>& backend_log);

}  // namespace morvane::backend
