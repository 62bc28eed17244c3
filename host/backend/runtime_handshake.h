// After readiness, a backend from a runtime whose manifest schema is 2 or
// higher must prove over GET /health that it is the runtime (and the code
// payload) that provisioning validated. A failed handshake ends the child.
#pragma once

#include <chrono>
#include <cstdint>

#include "backend/backend_log.h"
#include "json/value.h"
#include "platform/child_process.h"
#include "provisioning/launch_spec.h"
#include "result.h"

namespace morvane::backend {

// Succeeds at once below schema 2. On failure the line "runtime handshake
// failed: {}" goes to the backend log and the child is killed with its tree
// and waited for.
Status perform_runtime_handshake(platform::ChildProcess& child, std::uint16_t port,
                                 const provisioning::BackendLaunchSpec& spec, const SharedBackendLog& log,
                                 std::chrono::milliseconds timeout);

// The `backend_code_package` of a /health answer against the selected
// payload's record; succeeds at once without a payload.
Status check_code_package_contract(const json::Value& answer, const provisioning::BackendLaunchSpec& spec);

}  // namespace morvane::backend
