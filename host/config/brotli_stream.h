// Decoding one raw Brotli stream (no header, no length prefix) whose decoded
// size is known beforehand.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "shell/bytes.h"

namespace morvane::config {

// The decoded bytes, or nothing unless the stream is valid, ends exactly at
// the end of `stream` and decodes to exactly `size` bytes.
std::optional<shell::Bytes> decode_brotli(std::span<const std::uint8_t> stream, std::size_t size);

}  // namespace morvane::config
