// One line of the backend's standard output read as an event: an object
// {"event": text, "port": 0..65535 or null}, or the same two values as a
// two-element array. Anything else on the line, a repeated field or a
// value of the wrong type makes it no event.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::backend {

struct BackendEvent {
  std::string event;
  std::optional<std::uint16_t> port;
};

std::optional<BackendEvent> read_backend_event(std::string_view line);

}  // namespace morvane::backend
