#include "app/command_dispatcher.h"

namespace morvane::app {

namespace {

Error not_available(const std::string& command) {
  return make_error("O comando " + command + " ainda nao esta disponivel nesta versao.");
}

}  // namespace

const CommandBodies& production_command_bodies() {
  static const CommandBodies bodies{
      [](const shell::AppHandle&) -> Result<StartBackendReply> {
        return not_available("start_backend");
      },
      [](const std::string&, std::function<void(Status)> done) {
        done(not_available("open_external_url"));
      },
      []() -> Result<std::string> { return not_available("read_clipboard_text"); },
      [](const shell::AppHandle&, const std::string&) -> Result<std::optional<std::string>> {
        return not_available("secure_read_secret");
      },
      [](const shell::AppHandle&, const std::string&, const std::string&) -> Status {
        return not_available("secure_store_secret");
      },
      [](const shell::AppHandle&, const std::string&) -> Status {
        return not_available("secure_delete_secret");
      },
  };
  return bodies;
}

}  // namespace morvane::app
