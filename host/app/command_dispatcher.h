// The host's six commands: their names, their arguments, and where their
// bodies run. The bodies come from a table so that each arrives with its
// own code and tests can put their own in place.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "backend/start_backend_reply.h"
#include "result.h"
#include "shell/shell.h"

namespace morvane::app {

struct CommandBodies {
  // Runs on the pool for blocking work.
  std::function<Result<backend::StartBackendReply>(const shell::AppHandle&)> start_backend;
  // Opening a link and reading the clipboard run on the main thread;
  // opening a link may finish later, off the main thread, through `done`.
  // The secret commands run in order on a worker of their own, since the
  // keyring can take seconds to answer and the window must not wait.
  std::function<void(const std::string& url, std::function<void(Status)> done)> open_external_url;
  // Reaches the clipboard through the shell's managed `shell::Clipboard`.
  std::function<Result<std::string>(const shell::AppHandle&)> read_clipboard_text;
  std::function<Result<std::optional<std::string>>(const shell::AppHandle&, const std::string& key)>
      secure_read_secret;
  std::function<Status(const shell::AppHandle&, const std::string& key, const std::string& value)>
      secure_store_secret;
  std::function<Status(const shell::AppHandle&, const std::string& key)> secure_delete_secret;
};

// The bodies of the shipped program.
const CommandBodies& production_command_bodies();

// Handles the call when its name is one of the six, answering it exactly
// once; returns false otherwise.
bool dispatch_ui_command(shell::Invocation& call, const CommandBodies& bodies);
bool dispatch_ui_command(shell::Invocation& call);

}  // namespace morvane::app
