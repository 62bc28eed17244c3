// The two reader threads of a launch. Each copies every line of its stream
// into the backend log, the host log (target "morvane_backend") and the
// launch's channel, and keeps draining until the pipe closes, also long
// after the launch has returned; they are never joined.
#pragma once

#include <memory>
#include <string_view>

#include "backend/backend_log.h"
#include "backend/output_channel.h"
#include "platform/unique_fd.h"
#include "result.h"

namespace morvane::backend {

inline constexpr std::string_view kBackendLogTarget = "morvane_backend";

enum class OutputStream { Stdout, Stderr };

// The line loop: returns at the end of the stream, or with the read error.
Status pump_backend_output(OutputStream stream, int fd, const SharedBackendLog& log,
                           OutputChannel& channel);

// Starts the standard-output reader, then the standard-error reader.
void start_output_readers(platform::UniqueFd stdout_pipe, platform::UniqueFd stderr_pipe,
                          const SharedBackendLog& log, const std::shared_ptr<OutputChannel>& channel);

}  // namespace morvane::backend
