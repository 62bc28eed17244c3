/*
 * Parses a version from its outer parts inwards: the build is cut at the first "+", then the
 * pre-release at the first "-", and three numbers are read from the rest. The order matters, as a
 * build may hold "-" and a pre-release may hold dots.
 */
#include "config/semantic_version.h"

#include <charconv>

namespace morvane::config {

namespace {

bool read_number(std::string_view text, std::uint64_t& out) {
  // "0" is accepted and "01" refused.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (version.build.empty()) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (version.pre_release.empty()) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto first = text.find('.');
  // Without a first dot, `first + 1` would wrap to 0, so npos is passed on.
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (!read_number(text.substr(0, first), version.major) ||
      !read_number(text.substr(first + 1, second - first - 1), version.minor) ||
      !read_number(text.substr(second + 1), version.patch)) {
    return std::nullopt;
  }
  return version;
}

}  // namespace morvane::config
