/*
 * Turns the page's posted text into a BridgeMessage and the host's answers into envelope text.
 * Parsing stops at the first check that fails and returns its error. The envelope builders put
 * serialised JSON between fixed pieces of text, so whatever goes in the middle must already be one
 * complete JSON value.
 */
#include "shell/envelope.h"

namespace morvane::shell {

namespace {

constexpr auto kMalformed = "malformed bridge message";

// Lossy UTF-8 so that a message from the host can never make the envelope
// itself unserialisable.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Result<BridgeMessage> parse_bridge_message(std::string_view text) {
  // The false turns exceptions off: bad JSON comes back as a discarded value, which the next line
  // tests.
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return make_error(kMalformed);
  auto token = message.find("token");
  auto command = message.find("command");
  auto args = message.find("args");
  if (token == message.end() || !token->is_string()) return make_error(kMalformed);
  if (command == message.end() || !command->is_string()) return make_error(kMalformed);
  BridgeMessage parsed{token->get<std::string>(), command->get<std::string>(),
                       nlohmann::json::object()};
  // Missing or null arguments keep the empty object set above, so callers can look up keys without
  // checking the type.
  if (args != message.end() && !args->is_null()) {
    if (!args->is_object()) {
      return make_error("invalid args for command `" + parsed.command + "`: expected an object");
    }
    parsed.args = std::move(*args);
  }
  return parsed;
}

std::string success_envelope(const nlohmann::json& value) { return success_envelope_of_text(dump(value)); }

std::string success_envelope_of_text(std::string_view json_text) {
  return R"({"ok":true,"value":)" + std::string(json_text) + "}";
}

std::string failure_envelope(std::string_view message) {
  return R"({"ok":false,"error":)" + dump(std::string(message)) + "}";
}

}  // namespace morvane::shell
