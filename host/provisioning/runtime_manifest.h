// The runtime manifest: which backend runtime to install for each target.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace morvane::provisioning
