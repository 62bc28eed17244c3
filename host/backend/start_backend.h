// The body of `start_backend`: make sure exactly one backend runs and say
// where it listens. Starts are serialised; a running backend is reused;
// otherwise a custom executable (MORVANE_BACKEND_BIN) or a provisioned
// runtime is launched, with a second try for a new code payload, a rollback
// to the active one, and a fresh runtime after an error that shows a broken
// runtime.
#pragma once

#include <string_view>

#include "backend/backend_state.h"
#include "backend/launch_context.h"
#include "backend/start_backend_reply.h"
#include "provisioning/backend_provisioning.h"
#include "result.h"

namespace morvane::backend {

Result<StartBackendReply> ensure_backend_started(BackendState& state,
                                                      provisioning::BackendProvisioning& provisioning,
                                                      const LaunchContext& context);

// Whether a launch error shows a broken runtime (ASCII letters compared
// without case).
bool shows_broken_runtime(std::string_view error);

}  // namespace morvane::backend
