// Where the window's page comes from. The executable links exactly one of
// the two definitions: the embedded files, or, in a development build, the
// development server on the loopback address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane::config {

inline constexpr std::string_view kAppOrigin = "morvane://localhost";
inline constexpr std::string_view kDevServerOrigin = "http://127.0.0.1:1420";

struct BuildSettings {
  std::string start_url;
  std::vector<std::string> trusted_origins;
  bool development = false;
};

BuildSettings build_settings();

}  // namespace morvane::config
