// Text rules shared by provisioning: trimming, Unicode checks and the
// reading of the program's own environment variables.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::provisioning {

// Removes Unicode white space at both ends (text::trim_white_space).
std::string_view trim(std::string_view text);

// A path or text as messages show it: in single quotes.
std::string quoted_path(const std::filesystem::path& path);
std::string quoted_text(std::string_view text);

// The trimmed value of a variable that is set, valid Unicode and not blank.
std::optional<std::string> read_text_variable(std::string_view name);

}  // namespace morvane::provisioning
