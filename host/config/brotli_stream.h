// Decoding one raw Brotli stream (no header, no length prefix).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace morvane::config {

// The decoded bytes, or nothing unless the stream is valid and ends
// exactly at the end of `stream`.
std::optional<std::string> decode_brotli(std::span<const std::uint8_t> stream);

}  // namespace morvane::config
