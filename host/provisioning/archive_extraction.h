// Unpacks a ZIP archive below a folder. Entries whose names are unsafe are
// skipped; nothing is written outside the destination, and no symbolic
// link on the way is followed. Stored times and permissions are not
// applied, except that a backend executable gets its owner's execute bit.
#pragma once

#include <filesystem>

#include "result.h"

namespace morvane::provisioning {

// The destination must exist.
Status extract_zip_archive(const std::filesystem::path& archive,
                           const std::filesystem::path& destination);

}  // namespace morvane::provisioning
