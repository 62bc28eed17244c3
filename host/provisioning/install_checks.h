// Folder operations and checks of an installed runtime. Listings are taken
// in name order, and symbolic links to folders are never followed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "provisioning/runtime_manifest.h"
#include "result.h"

namespace morvane::provisioning {

// Copies the tree below `source` into `destination`, which it creates;
// existing files are replaced. Entries that cannot be read are skipped.
Status copy_directory_tree(const std::filesystem::path& source,
                           const std::filesystem::path& destination);

// A file name that a backend executable has, whatever the case of its
// ASCII letters.
bool is_backend_executable_name(std::string_view name);

// The first backend executable in the tree: a folder's own files before
// its subfolders, the subfolder listed last searched first.
std::optional<std::filesystem::path> find_backend_executable(const std::filesystem::path& root);

// A file that an install requires: present when it exists, is a regular
// file (after links) and is not empty. A missing one sets `cause` to the
// system's text.
enum class FileState { present, missing, empty_or_invalid };
FileState required_file_state(const std::filesystem::path& path, std::string& cause);

// Every file that the entry's capabilities and code loader require exists
// below `root` and is not empty; the first miss is the message.
Status check_runtime_files(const std::filesystem::path& root, const BackendRuntimeEntry& entry);

// Some item, trimmed, equals `value` exactly.
bool contains_trimmed_value(const std::vector<std::string>& items, std::string_view value);
bool contains_pytorch_cuda(const std::vector<std::string>& items);

}  // namespace morvane::provisioning
