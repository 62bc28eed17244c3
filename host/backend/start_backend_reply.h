#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvane::backend {

// How `start_backend` answers: the backend's loopback port and address, how
// it came to run, and the active code payload's version at reply time.
struct StartBackendReply {
  std::uint16_t port = 0;
  std::string base_url;
  std::string source;
  std::optional<std::string> backend_code_version;
};

StartBackendReply make_start_backend_reply(std::uint16_t port, std::string source,
                                           std::optional<std::string> backend_code_version);

// Compact JSON, fields in order, `backend_code_version` null when absent.
std::string serialize_start_backend_reply(const StartBackendReply& reply);

}  // namespace morvane::backend
