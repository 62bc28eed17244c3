#pragma once

#include <filesystem>
#include <string>

#include "result.h"

namespace morvane::provisioning {

// The file's SHA-256 as 64 lower-case hexadecimal characters.
Result<std::string> sha256_file(const std::filesystem::path& path);

// Digests compare equal when they have the same length and differ at most
// in the case of ASCII letters.
bool same_digest(std::string_view expected, std::string_view computed);

}  // namespace morvane::provisioning
