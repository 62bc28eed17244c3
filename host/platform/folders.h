// The user's folders as the host knows them. On Linux the roaming and the
// local application-data folders are both $XDG_DATA_HOME (by default
// ~/.local/share); the resource folder is the running executable's folder.
#pragma once

#include <filesystem>

#include "result.h"

namespace morvane::platform {

Result<std::filesystem::path> roaming_data_root();
Result<std::filesystem::path> local_data_root();
Result<std::filesystem::path> resource_dir();

}  // namespace morvane::platform
