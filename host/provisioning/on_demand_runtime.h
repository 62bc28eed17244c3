// The backend runtime for this build's target, as the runtime manifest
// describes it: an installed copy that passes its checks (under the data
// folder, the resource folder or the LOCALAPPDATA install), else the
// archive fetched, verified, unpacked beside its version folder and moved
// into place. The launch it yields runs the code payload chosen for it.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "provisioning/launch_spec.h"
#include "provisioning/provisioning_context.h"
#include "result.h"

namespace morvane::provisioning {

// root / "runtime" / "backend" / version (trimmed) / target.
std::filesystem::path runtime_install_dir(const std::filesystem::path& root, std::string_view version,
                                          std::string_view target);

// Appends the folder unless the list holds one with the same components
// (separators repeated or trailing do not count).
void push_unique_path(std::vector<std::filesystem::path>& paths, const std::filesystem::path& path);

Result<BackendLaunchSpec> ensure_on_demand_runtime(const ProvisioningContext& context);

}  // namespace morvane::provisioning
