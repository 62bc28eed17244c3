// The manifest at the root of every code payload, "payload-manifest.json",
// and the check that an unpacked payload is the one its record describes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "provisioning/code_cache_record.h"
#include "result.h"

namespace morvane::provisioning {

struct BackendCodePayloadManifest {
  std::uint32_t schema_version = 0;
  std::string version;
  std::uint32_t required_runtime_loader_api_version = 0;
  std::string entrypoint;
  std::vector<std::string> required_files;
};

inline constexpr const char* kPayloadManifestFile = "payload-manifest.json";
inline constexpr std::string_view kPayloadEntrypoint = "server.py:run_backend_server";

// The JSON reader's description of a fault, with its position.
Result<BackendCodePayloadManifest> read_payload_manifest(std::string_view text);

// The folder holds a payload manifest that agrees with the record, and every
// file it requires is there and not empty.
Status validate_code_payload(const std::filesystem::path& folder, const BackendCodeCacheRecord& record);

}  // namespace morvane::provisioning
