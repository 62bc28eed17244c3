/*
 * Declares a parsed version and its parser; an empty `pre_release` or `build` means the text had
 * none, since an empty one is refused.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::config {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;
};

// "MAJOR.MINOR.PATCH[-pre][+build]" with plain decimal numbers.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace morvane::config
