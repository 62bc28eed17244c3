// A candidate payload becomes the active and highest one once its launch
// passed the handshake; its rejection record, if any, goes.
#pragma once

#include <filesystem>

#include "platform/child_process.h"
#include "provisioning/launch_spec.h"
#include "result.h"

namespace morvane::backend {

// Writes nothing unless the launch's payload awaits activation. On failure
// the child is killed with its tree and waited for.
Status activate_code_payload(platform::ChildProcess& child, const Result<std::filesystem::path>& app_data_dir,
                             const provisioning::BackendLaunchSpec& spec);

}  // namespace morvane::backend
