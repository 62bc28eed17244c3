/*
 * Ties each command to its real implementation, adapting those that need managed state from the
 * app handle or the process-wide secret store. The table and the store are built on first use and
 * shared by every later call.
 */
#include "app/clipboard_text.h"
#include "app/command_dispatcher.h"
#include "app/external_url.h"
#include "app/secret_store.h"
#include "backend/start_backend.h"
#include "config/app_folders.h"
#include "config/identity.h"

namespace morvane::app {

namespace {

// Never destroyed: a secret command may still run on its worker while the
// process exits.
const SecretStore& secret_store() {
  // The folder is given as a function and not as a path, so it is looked up at each use and a
  // failed lookup becomes that command's error.
  static const SecretStore* const store = new SecretStore{
      config::app_data_dir,
      std::make_shared<platform::SecretProtector>(
          std::string(config::kIdentifier) + ".SecretStoreKey",
          std::string(config::kProductName) + " - chave dos segredos protegidos")};
  return *store;
}

}  // namespace

const CommandBodies& production_command_bodies() {
  // Filled by position, so the entries must keep the member order of CommandBodies.
  static const CommandBodies bodies{
      [](const shell::AppHandle& app) -> Result<backend::StartBackendReply> {
        auto provisioning = provisioning::production_backend_provisioning(app);
        return backend::ensure_backend_started(app.state<backend::BackendState>(), *provisioning,
                                               {backend::HostFolders::of_this_process(), {}});
      },
      open_external_url,
      [](const shell::AppHandle& app) { return read_clipboard_text(app.state<shell::Clipboard>()); },
      [](const shell::AppHandle&, const std::string& key) {
        return secure_read_secret(secret_store(), key);
      },
      [](const shell::AppHandle&, const std::string& key, const std::string& value) {
        return secure_store_secret(secret_store(), key, value);
      },
      [](const shell::AppHandle&, const std::string& key) {
        return secure_delete_secret(secret_store(), key);
      },
  };
  return bodies;
}

}  // namespace morvane::app
