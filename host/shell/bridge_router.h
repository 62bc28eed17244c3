// Routes one message that the page posted through the bridge: the sender
// check, the shell's own platform commands under the permission table, and
// everything else to the application's command handler.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/sender_check.h"
#include "shell/shell.h"

namespace morvane::shell {

// The page's subscriptions to native events: event name -> callback ids
// registered by the page's bridge script.
class EventSubscriptions {
 public:
  void listen(const std::string& event, std::int64_t handler);
  void unlisten(const std::string& event, std::int64_t handler);
  void clear();
  std::vector<std::int64_t> handlers(std::string_view event) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::set<std::int64_t>, std::less<>> handlers_;
};

// A platform command is named "{plugin}.{command}" after one of the shell's
// plugins.
bool is_platform_command(std::string_view command);

class BridgeRouter {
 public:
  BridgeRouter(SenderCheck sender, std::shared_ptr<const PermissionTable> permissions,
               std::string app_version, CommandHandler app_commands);

  void handle(std::string_view message_text, std::string_view page_uri,
              const std::string& window_label, const AppHandle& app,
              std::function<void(std::string)> deliver);

  EventSubscriptions& subscriptions() { return subscriptions_; }

 private:
  bool run_platform_command(const std::string& command, const Json& args, const Reply& reply);

  SenderCheck sender_;
  std::shared_ptr<const PermissionTable> permissions_;
  std::string app_version_;
  CommandHandler app_commands_;
  EventSubscriptions subscriptions_;
};

}  // namespace morvane::shell
