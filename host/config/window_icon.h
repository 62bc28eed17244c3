#pragma once

#include <cstdint>
#include <span>

namespace morvane::config {

inline constexpr int kWindowIconSize = 32;

// The 32 x 32 image of the executable's icon as straight RGBA, rows top to
// bottom; it stays in the executable's read-only data.
std::span<const std::uint8_t> window_icon_rgba();

}  // namespace morvane::config
