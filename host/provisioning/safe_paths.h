// Which relative paths provisioning lets outside input name. Both "/" and
// "\" separate components; a drive ("C:"), network or device prefix
// ("\\server\share", "//?/") or a leading separator is never relative.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::provisioning {

// Trimmed, not empty, relative, and without any ".." component.
bool is_safe_relative_path(std::string_view text);

// Usable as one folder name: one plain component, not "." or "..", without
// a separator, a drive prefix or a NUL. The text is taken as it is.
bool is_plain_folder_name(std::string_view name);

// A relative path from outside input with "\" read as a separator too.
std::filesystem::path as_relative_path(std::string_view text);

// Where an archive entry goes below the destination: its components after
// lexical normalisation ("a/../b" is "b"), or nothing when the name holds
// a NUL, is not relative or steps above the destination.
std::optional<std::vector<std::string>> archive_entry_components(std::string_view name);

}  // namespace morvane::provisioning
