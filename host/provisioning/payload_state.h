// The payload state files in the code cache (the data folder's "runtime" /
// "backend-code"): "active.json", "highest.json" and "rejected" / "{}.json",
// each one BackendCodeCacheRecord as indented JSON.
//
// A file is replaced by writing "{name}.tmp" beside it, flushing it to disk
// and renaming it over the old file, so that a crash at any point leaves
// either the old or the new file whole, never neither.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "provisioning/code_cache_record.h"
#include "result.h"

namespace morvane::provisioning {

// The code cache under the data folder; not created here.
Result<std::filesystem::path> backend_code_cache_dir(const Result<std::filesystem::path>& app_data_dir);

// "{version}.json" in `folder`; nothing for a version that is not a plain
// file name (a version naming another folder must not place files there).
std::optional<std::filesystem::path> payload_state_file(const std::filesystem::path& folder,
                                                        std::string_view version);

// Whether a version can name its own folder in the code cache: a plain
// folder name that is none of the cache's own entries ("downloads",
// "rejected", the state files and their temporary files, a folder being
// unpacked). A version naming one of them would be installed over it.
bool is_code_version_folder_name(std::string_view version);

// The record as the files hold it: keys in record order, two spaces per
// level, one list item per line, no line feed at the end.
Result<std::string> serialize_payload_state(const BackendCodeCacheRecord& record);

// A new state file written and flushed beside its target, not yet in place.
struct StagedPayloadState {
  std::filesystem::path target;
  std::filesystem::path temporary;
};

// Creates the target's folder, then writes the temporary file.
Result<StagedPayloadState> stage_payload_state(const std::filesystem::path& target,
                                               const BackendCodeCacheRecord& record);
// Renames the temporary file over the target.
Status commit_payload_state(const StagedPayloadState& staged);

Status write_payload_state(const std::filesystem::path& target, const BackendCodeCacheRecord& record);

// The record in a state file: all seven keys, in any order, each once;
// other keys are ignored.
Result<BackendCodeCacheRecord> read_payload_state(const std::filesystem::path& file);

}  // namespace morvane::provisioning
