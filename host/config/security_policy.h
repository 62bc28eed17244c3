// The content security policy of the interface's pages.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace morvane::config {

// The MORVANE_GEMINI_ORIGIN build setting, which the interface is built with too.
inline constexpr std::string_view kGeminiApiOrigin = MORVANE_GEMINI_ORIGIN;

// One line: the directives separated by "; ", each its name and its
// sources separated by single blanks.
std::string content_security_policy();

// `policy` with `sources` added to "script-src" after its own sources.
// Nothing is ever added to "style-src": a hash there would switch off the
// inline styles the interface depends on.
std::string policy_with_script_sources(std::string_view policy,
                                       std::span<const std::string_view> sources);

}  // namespace morvane::config
