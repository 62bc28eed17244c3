// The application's own folders: the user's data folders joined with the
// identifier, whatever the product is called.
#pragma once

#include <filesystem>

#include "result.h"

namespace morvane::config {

// Backend log, secret store, runtime and payloads live here.
Result<std::filesystem::path> app_data_dir();
// The host's own log and the webview's website data live here.
Result<std::filesystem::path> app_local_data_dir();

}  // namespace morvane::config
