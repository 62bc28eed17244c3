// The script that the shell adds at document start to the top frame of the
// main webview: it defines window.__MORVANE_BRIDGE__ for the page.
#pragma once

#include <string>
#include <string_view>

namespace morvane::shell {

inline constexpr std::string_view kBridgeChannel = "morvane";

// `token` must be made of letters and digits only; it proves to the host
// that a message came from this script and not from another frame.
std::string bridge_script(std::string_view token);

// A fresh random token for one run of the application.
std::string new_bridge_token();

}  // namespace morvane::shell
