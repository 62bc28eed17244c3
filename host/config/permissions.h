// What the page may call of the shell's own platform commands: one
// capability for the window "main" and local content, the default set of
// the core plugins, no denials and no scopes. The application's own
// commands are not in the table.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace morvane::config {

struct Grant {
  bool local = true;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
};

class CommandPermissions final : public shell::PermissionTable {
 public:
  CommandPermissions();

  bool allows(std::string_view command, const shell::Caller& caller) const override;

  const std::map<std::string, std::vector<Grant>, std::less<>>& allowed() const { return allowed_; }
  const std::map<std::string, std::vector<Grant>, std::less<>>& denied() const { return denied_; }
  // Whether the application's own commands go through the table.
  bool app_commands_checked() const { return false; }

 private:
  std::map<std::string, std::vector<Grant>, std::less<>> allowed_;
  std::map<std::string, std::vector<Grant>, std::less<>> denied_;
};

}  // namespace morvane::config
