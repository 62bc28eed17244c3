/*
 * Derives the loopback address from the port, so the two agree in a reply made here, and writes a
 * reply as one line of JSON.
 */
#include "backend/start_backend_reply.h"

#include <nlohmann/json.hpp>

namespace morvane::backend {

StartBackendReply make_start_backend_reply(std::uint16_t port, std::string source,
                                           std::optional<std::string> backend_code_version) {
  return {port, "http://127.0.0.1:" + std::to_string(port), std::move(source),
          std::move(backend_code_version)};
}

std::string serialize_start_backend_reply(const StartBackendReply& reply) {
  nlohmann::ordered_json json;
  json["port"] = reply.port;
  json["base_url"] = reply.base_url;
  json["source"] = reply.source;
  json["backend_code_version"] =
      reply.backend_code_version ? nlohmann::ordered_json(*reply.backend_code_version) : nullptr;
  // Indent -1 keeps the text on one line. The replace handler puts U+FFFD where a string is not
  // valid UTF-8; the default one would throw.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace morvane::backend
