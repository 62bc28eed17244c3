// Waiting for a launched backend to announce its port on standard output,
// while its last start-up lines are kept for the failure message.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "backend/output_channel.h"
#include "platform/child_process.h"
#include "result.h"

namespace morvane::backend {

struct ReadinessTimings {
  std::chrono::milliseconds timeout;
  std::chrono::milliseconds poll;
  // How long an exited child's last lines are awaited.
  std::chrono::milliseconds exit_drain{2'000};
};

// The port of "backend-ready" (or of an earlier "backend-starting"), or the
// message of an early exit, a ready event without a port, or the time-out.
// An early exit's message ends with the child's last lines, read to the end
// of both streams.
// The child is left as it is; the caller stops it on failure.
Result<std::uint16_t> wait_for_backend_ready(platform::ChildProcess& child, OutputChannel& channel,
                                             const ReadinessTimings& timings);

// "exit code: 3", or the signal that ended the child.
std::string describe_exit_status(int wait_status);

}  // namespace morvane::backend
