/*
 * Turns the text of a page's message into an answer passed to the deliver callback. handle parses
 * the text, judges the sender by token and page address, and lets is_platform_command choose the
 * path. Platform commands need a grant from the permission table before run_platform_command sees
 * them; other commands need only a genuine local sender and go to the application's handler.
 * Subscriptions made by one message last for later ones and have their own mutex.
 */
#include "shell/bridge_router.h"

#include <array>
#include <exception>

#include "shell/envelope.h"

namespace morvane::shell {

namespace {

// A prefix outside this list sends the command to the application's handler, past the permission
// table.
constexpr std::array<std::string_view, 10> kPlugins = {
    "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window", "log"};

std::string not_allowed(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

struct EventArgs {
  std::string event;
  std::int64_t handler = 0;
};

// Checks event before handler, so when both are wrong the message names event. A handler of 3.0 or
// "3" is refused, since neither is a JSON integer.
Result<EventArgs> read_event_args(const std::string& command, const Json& args) {
  auto event = args.find("event");
  auto handler = args.find("handler");
  auto invalid = [&](std::string_view key, std::string_view cause) {
    return make_error("invalid args `" + std::string(key) + "` for command `" + command +
                      "`: " + std::string(cause));
  };
  if (event == args.end() || !event->is_string()) return invalid("event", "expected a string");
  if (handler == args.end() || !handler->is_number_integer()) {
    return invalid("handler", "expected an integer");
  }
  return EventArgs{event->get<std::string>(), handler->get<std::int64_t>()};
}

}  // namespace

void EventSubscriptions::listen(const std::string& event, std::int64_t handler) {
  std::lock_guard lock(mutex_);
  handlers_[event].insert(handler);
}

void EventSubscriptions::unlisten(const std::string& event, std::int64_t handler) {
  std::lock_guard lock(mutex_);
  auto it = handlers_.find(event);
  if (it == handlers_.end()) return;
  it->second.erase(handler);
  // Dropping the empty set keeps the map from growing with events nobody listens to.
  if (it->second.empty()) handlers_.erase(it);
}

void EventSubscriptions::clear() {
  std::lock_guard lock(mutex_);
  handlers_.clear();
}

// Returns a copy in ascending order, so the caller can run through it without the lock while
// handlers come and go.
std::vector<std::int64_t> EventSubscriptions::handlers(std::string_view event) const {
  std::lock_guard lock(mutex_);
  auto it = handlers_.find(event);
  if (it == handlers_.end()) return {};
  return {it->second.begin(), it->second.end()};
}

bool is_platform_command(std::string_view command) {
  const auto dot = command.find('.');
  // The dot must have something after it: in "window." it is at index 6 and the size is 7, so the
  // name is refused.
  if (dot == std::string_view::npos || dot + 1 == command.size()) return false;
  const std::string_view plugin = command.substr(0, dot);
  for (std::string_view known : kPlugins) {
    if (plugin == known) return true;
  }
  return false;
}

BridgeRouter::BridgeRouter(SenderCheck sender, std::shared_ptr<const PermissionTable> permissions,
                           std::string app_version, CommandHandler app_commands)
    : sender_(std::move(sender)),
      permissions_(std::move(permissions)),
      app_version_(std::move(app_version)),
      app_commands_(std::move(app_commands)) {}

void BridgeRouter::handle(std::string_view message_text, std::string_view page_uri,
                          const std::string& window_label, const AppHandle& app,
                          std::function<void(std::string)> deliver) {
  auto message = parse_bridge_message(message_text);
  if (!message) {
    // Without a parsed command there is no Reply yet, so the error goes straight to deliver.
    deliver(failure_envelope(message.error()));
    return;
  }
  Reply reply(message->command, std::move(deliver));
  const Caller caller{window_label, window_label,
                      sender_.genuine(message->token) && sender_.trusted_page(page_uri)};
  try {
    if (is_platform_command(message->command)) {
      // A missing table refuses everything. Asking for the grant first means that an unknown
      // command without one is reported as not allowed, not as not found.
      if (!permissions_ || !permissions_->allows(message->command, caller)) {
        reply.reject(not_allowed(message->command));
      } else if (!run_platform_command(message->command, message->args, reply)) {
        reply.reject(not_found(message->command));
      }
      return;
    }
    if (!caller.local_content) {
      reply.reject(not_allowed(message->command));
      return;
    }
    Invocation call{message->command, std::move(message->args), app, reply};
    // True means that the handler took the command, even if it answers later through a kept Reply.
    if (!app_commands_ || !app_commands_(call)) reply.reject(not_found(call.command));
  } catch (const std::exception& error) {
    reply.reject(error.what());
  }
}

// False means only that the command is not implemented here. Bad arguments are rejected inside and
// still return true, or handle would reject the same call again.
bool BridgeRouter::run_platform_command(const std::string& command, const Json& args,
                                        const Reply& reply) {
  if (command == "app.version") {
    reply.resolve(app_version_);
    return true;
  }
  if (command == "event.listen" || command == "event.unlisten") {
    auto parsed = read_event_args(command, args);
    if (!parsed) {
      reply.reject(parsed.error());
    } else if (command == "event.listen") {
      subscriptions_.listen(parsed->event, parsed->handler);
      reply.resolve(parsed->handler);
    } else {
      subscriptions_.unlisten(parsed->event, parsed->handler);
      reply.resolve(nullptr);
    }
    return true;
  }
  return false;
}

}  // namespace morvane::shell
