// The application's identity. The version comes from one source, the
// interface's package.json, through the build.
#pragma once

#include <string_view>

namespace morvane::config {

inline constexpr std::string_view kProductName = "Morvane";
inline constexpr std::string_view kVersion = MORVANE_VERSION;
inline constexpr std::string_view kIdentifier = "com.morvane.desktop";
inline constexpr std::string_view kDescription = "Morvane desktop app";
inline constexpr std::string_view kPackageName = "morvane";

}  // namespace morvane::config
