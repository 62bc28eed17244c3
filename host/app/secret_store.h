// The protected secret store: one sealed file per key, "{key}.bin" in the
// folder "secure-storage" of the application's data folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/secret_protector.h"
#include "result.h"

namespace morvane::app {

struct SecretStore {
  // Resolved on each call, so that the key is checked first.
  std::function<Result<std::filesystem::path>()> data_dir;
  std::shared_ptr<const platform::SecretProtector> protector;
};

// Checks the key (1 to 64 of ASCII letters, digits, "-", "." and "_"),
// creates the store's folder when it is missing, and names the key's file.
Result<std::filesystem::path> secure_secret_path(const SecretStore& store, std::string_view key);

// The secret, or nothing when none is stored under the key.
Result<std::optional<std::string>> secure_read_secret(const SecretStore& store, std::string_view key);

// Replaces the key's secret. The new file is complete before it takes the
// old one's place, so a failed store leaves the earlier secret as it was.
// An invalid key is refused before the keyring is reached.
Status secure_store_secret(const SecretStore& store, std::string_view key, std::string_view value);

// Removing a secret that is not there succeeds.
Status secure_delete_secret(const SecretStore& store, std::string_view key);

}  // namespace morvane::app
