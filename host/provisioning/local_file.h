#pragma once

#include <filesystem>
#include <string>

#include "result.h"

namespace morvane::provisioning {

// The whole file when it has at most `max_bytes`; else the cause alone
// (the system's, or the size), for the caller's message.
Result<std::string> read_capped_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace morvane::provisioning
