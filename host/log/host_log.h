// The host's logging facility: level Info, standard output and a log file
// capped at 40,000 bytes that starts afresh when full, UTC times, lines
// "[date][time][target][LEVEL] message".
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

#include <spdlog/logger.h>

#include "result.h"

namespace morvane::log {

inline constexpr std::size_t kHostLogCap = 40'000;
inline constexpr std::string_view kHostTarget = "morvane";

// Installs the facility as the process-wide logger. `log_dir` is created
// when missing; a folder or file that cannot be made leaves only standard
// output, and the host goes on.
Status install_host_log(const std::filesystem::path& log_dir, std::string_view file_name);

// A logger that writes one target's records to the installed sinks.
std::shared_ptr<spdlog::logger> host_logger(std::string_view target);

// Ends the process with `code` once the sinks are flushed, without the
// static destructors of a normal exit: a detached thread (the backend's
// output pumps, a blocking job) may still be logging, and would meet the
// loggers torn down under it.
[[noreturn]] void end_process(int code);

// The formatter of both targets, exposed for the sinks' tests.
std::unique_ptr<spdlog::formatter> host_log_formatter();

}  // namespace morvane::log
