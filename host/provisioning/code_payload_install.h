// Installs the payload that a verified code manifest names as a candidate:
// fetched into the code cache's "downloads", checked against the manifest's
// size and SHA-256, unpacked into "{version}-extracting", validated, then
// moved into "{version}". Only a successful launch makes it active.
#pragma once

#include <filesystem>
#include <string>

#include "provisioning/code_cache_record.h"
#include "provisioning/code_manifest.h"
#include "provisioning/code_selection.h"
#include "provisioning/download_progress.h"
#include "provisioning/resumable_download.h"
#include "result.h"

namespace morvane::provisioning {

inline constexpr const char* kRemoteCodeSource = "backend_code_remote";

// The state record of the manifest's payload: trimmed version, lower-case
// digest, capabilities sorted and each once.
BackendCodeCacheRecord code_cache_record(const BackendCodeManifest& manifest);

// MORVANE_BACKEND_CODE_ARCHIVE when it is set, else the manifest's url.
std::string code_payload_source(const BackendCodeManifest& manifest);

// An already installed and valid version folder is taken as it is, with no
// download.
Result<BackendCodeSelection> install_code_payload(const std::filesystem::path& code_cache,
                                                  const BackendCodeManifest& manifest,
                                                  ProgressSink& progress,
                                                  const DownloadTimings& timings = {});

}  // namespace morvane::provisioning
