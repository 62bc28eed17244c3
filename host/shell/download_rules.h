// What the shell decides about a download that the page starts, apart from
// the toolkit: which links become downloads, the name offered in the save
// dialog, and the messages shown when a download is refused or fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane::shell {

// A link to the local backend (http or https on a loopback host) is saved
// as a download instead of being opened in the window.
bool is_backend_download_link(std::string_view uri);

// The last component of the name the answer suggests, so that no folder
// part of it ever chooses where the file goes; "download" when nothing is
// left.
std::string save_name_suggestion(std::string_view suggested);

// The message for an answer that is an HTTP error, whose body is never
// saved as the file; nothing for an answer that may be saved.
std::optional<std::string> refused_download_message(std::string_view uri, unsigned status);

std::string failed_download_message(std::string_view target, std::string_view cause);

}  // namespace morvane::shell
