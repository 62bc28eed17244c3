/*
 * Joins the identifier onto the platform's roaming and local data roots. A failed lookup is passed
 * on with its own error, and joining creates no folder.
 */
#include "config/app_folders.h"

#include <string>

#include "config/identity.h"
#include "platform/folders.h"

namespace morvane::config {

Result<std::filesystem::path> app_data_dir() {
  auto root = platform::roaming_data_root();
  if (!root) return std::move(root).take_error();
  return *root / std::string(kIdentifier);
}

Result<std::filesystem::path> app_local_data_dir() {
  auto root = platform::local_data_root();
  if (!root) return std::move(root).take_error();
  return *root / std::string(kIdentifier);
}

}  // namespace morvane::config
