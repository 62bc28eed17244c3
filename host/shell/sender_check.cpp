/*
 * Reduces a URL to its lower-case origin and looks for exactly that text in the trusted list; a
 * URL that yields no origin is untrusted. A separate check compares a message's token with the
 * expected one.
 */
#include "shell/sender_check.h"

#include <algorithm>
#include <cctype>

namespace morvane::shell {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<std::string> origin_of(std::string_view url) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  const std::string_view scheme = url.substr(0, separator);
  const bool scheme_ok = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
  if (!scheme_ok || !std::isalpha(static_cast<unsigned char>(scheme.front()))) return std::nullopt;
  std::string_view rest = url.substr(separator + 3);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  return lower(scheme) + "://" + lower(authority);
}

bool SenderCheck::trusted_page(std::string_view page_uri) const {
  const auto origin = origin_of(page_uri);
  // Entries are compared as stored, so they must be lower case and without a trailing slash.
  return origin && std::find(trusted_origins.begin(), trusted_origins.end(), *origin) !=
                       trusted_origins.end();
}

bool SenderCheck::genuine(std::string_view message_token) const {
  // An unset token matches nothing, and equal lengths keep the index below inside both strings.
  if (token.empty() || message_token.size() != token.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < token.size(); ++i) {
    // Differences gather over the full length, so the time taken does not show where the first
    // mismatch lies.
    difference |= static_cast<unsigned char>(token[i] ^ message_token[i]);
  }
  return difference == 0;
}

}  // namespace morvane::shell
