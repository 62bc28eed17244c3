// One attempt to start the backend and accept it: open the backend log,
// start the child with its environment, start its output readers, wait for
// its port, hold it to its runtime's contract and activate a candidate
// payload. The caller decides about retries and records the child.
#pragma once

#include <cstdint>
#include <memory>

#include "backend/launch_context.h"
#include "platform/child_process.h"
#include "provisioning/launch_spec.h"
#include "result.h"

namespace morvane::backend {

struct LaunchedBackend {
  std::unique_ptr<platform::ChildProcess> child;
  std::uint16_t port = 0;
};

// A failure leaves no child running.
Result<LaunchedBackend> launch_backend_process(const LaunchContext& context,
                                               const provisioning::BackendLaunchSpec& spec);

}  // namespace morvane::backend
