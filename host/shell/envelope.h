// The bridge's wire format. The page posts one JSON text per call; the host
// answers with an envelope text that the page's bridge script turns into a
// resolved or rejected promise.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.h"

namespace morvane::shell {

struct BridgeMessage {
  std::string token;
  std::string command;
  nlohmann::json args;  // always an object
};

// Reads a message posted by the page. Anything but an object with a string
// token, a string command and an object of arguments is refused.
Result<BridgeMessage> parse_bridge_message(std::string_view text);

std::string success_envelope(const nlohmann::json& value);
// `json_text` is one JSON value, taken as it is.
std::string success_envelope_of_text(std::string_view json_text);
std::string failure_envelope(std::string_view message);

}  // namespace morvane::shell
