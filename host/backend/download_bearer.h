// The installation's download credential: "installer/download-bearer.txt"
// in the resource folder, trimmed. Never part of the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace morvane::backend {

// Nothing when the file is missing, unreadable, not UTF-8 or blank.
std::optional<std::string> read_download_bearer(const std::filesystem::path& resource_dir);

}  // namespace morvane::backend
