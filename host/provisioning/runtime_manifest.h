// The runtime manifest: which backend runtime to install for each target.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace morvane::provisioning {

struct BackendRuntimeCapability {
  std::vector<std::string> required_files;
};

struct BackendRuntimeCodeLoader {
  std::uint32_t api_version = 0;
  std::vector<std::string> required_files;
};

struct BackendRuntimeEntry {
  std::optional<std::string> url;
  std::optional<std::string> sha256;
  std::optional<std::uint64_t> size_bytes;
  std::map<std::string, BackendRuntimeCapability> capabilities;
  std::optional<BackendRuntimeCodeLoader> code_loader;
};

struct BackendRuntimeManifest {
  std::uint32_t schema_version = 1;
  std::string version;
  std::map<std::string, BackendRuntimeEntry> runtimes;
};

inline constexpr const char* kPackagedRuntimeManifest = "backend-runtime-manifest.json";

// Reads the text strictly as a manifest and validates it; messages name
// `source_label` (the manifest's URL or path).
Result<BackendRuntimeManifest> validate_runtime_manifest(std::string_view text,
                                                         std::string_view source_label);

// The remote manifest (MORVANE_BACKEND_RUNTIME_MANIFEST_URL, else the
// default) and the mandatory local one (MORVANE_BACKEND_RUNTIME_MANIFEST,
// else the packaged one in the resource folder); the newer wins, the local
// one on a tie of versions when its schema is higher. A remote manifest
// is refused unless it and its archives come over https (or http from
// loopback).
Result<BackendRuntimeManifest> load_runtime_manifest(
    const Result<std::filesystem::path>& resource_dir,
    std::chrono::milliseconds remote_timeout = std::chrono::seconds(15));

}  // namespace morvane::provisioning
