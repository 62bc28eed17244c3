// The state record of one code payload, as the payload state files keep it
// (the members in the order they are written).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::provisioning {

struct BackendCodeCacheRecord {
  std::string version;
  std::uint32_t schema_version = 0;
  std::uint32_t required_runtime_loader_api_version = 0;
  std::string target;
  // Sorted by bytes, without duplicates.
  std::vector<std::string> required_capabilities;
  // 64 lower-case hexadecimal digits: the payload archive's SHA-256.
  std::string sha256;
  std::string source;

  bool operator==(const BackendCodeCacheRecord&) const = default;
};

}  // namespace morvane::provisioning
