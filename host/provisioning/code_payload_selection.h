// Which code payload a launch runs: the active one, which last passed the
// backend's handshake, or a newer candidate from the signed code manifest,
// installed first. Failures on the way to a manifest keep the active
// payload; a manifest version that was rejected, or that is older than the
// highest ever activated, never replaces it.
#pragma once

#include <filesystem>
#include <optional>

#include "provisioning/code_selection.h"
#include "provisioning/launch_spec.h"
#include "provisioning/provisioning_context.h"
#include "provisioning/runtime_manifest.h"
#include "result.h"

namespace morvane::provisioning {

// The payload of "active.json" when its record is one this host runs and
// its folder passes the payload check; nothing otherwise. A file that
// cannot be read or parsed is a message, not an absence.
Result<std::optional<BackendCodeSelection>> read_active_payload(
    const Result<std::filesystem::path>& app_data_dir);

// The launch spec with its code payload chosen; unchanged for a runtime without a
// code loader, for which nothing is read or fetched.
Result<BackendLaunchSpec> resolve_code_payload(const ProvisioningContext& context,
                                               const std::optional<BackendRuntimeCodeLoader>& code_loader,
                                               BackendLaunchSpec spec);

}  // namespace morvane::provisioning
