// Who may call the application through the bridge: only the main window's
// page while it shows one of the trusted origins, and only with the token
// that the bridge script of that page was given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::shell {

// "scheme://host[:port]" in lower case, or nothing for a URL without an
// authority (about:blank, data:) or with user information in it.
std::optional<std::string> origin_of(std::string_view url);

struct SenderCheck {
  std::string token;
  std::vector<std::string> trusted_origins;

  bool trusted_page(std::string_view page_uri) const;
  bool genuine(std::string_view message_token) const;
};

}  // namespace morvane::shell
