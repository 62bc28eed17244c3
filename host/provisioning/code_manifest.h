// The signed code manifest: the newest code payload published for this
// application, trusted only after its detached signature verifies.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace morvane::provisioning {

struct BackendCodeManifest {
  std::uint32_t schema_version = 0;
  std::string version;
  std::string min_app_version;
  std::uint32_t required_runtime_loader_api_version = 0;
  std::vector<std::string> targets;
  std::vector<std::string> required_capabilities;
  std::string url;
  std::string sha256;
  std::uint64_t size_bytes = 0;
};

inline constexpr std::uint32_t kSupportedLoaderApiVersion = 1;
// Manifests and signatures larger than this are refused unread.
inline constexpr std::size_t kMaxManifestBytes = 4 * 1024 * 1024;

// MORVANE_BACKEND_CODE_MANIFEST_URL when it is set, else the default.
std::string code_manifest_address();

// The bytes at an https/http address, a "file://" address or a local path.
Result<std::string> fetch_code_manifest(std::string_view address,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(15));

// The JSON reader's description of a fault, with its position.
Result<BackendCodeManifest> read_code_manifest(std::string_view bytes);

Status check_code_manifest(const BackendCodeManifest& manifest, std::string_view address);

// Fetches the manifest and "{address}.sig", verifies the signature with the
// public key text, reads and checks the manifest.
Result<BackendCodeManifest> load_signed_code_manifest(std::string_view address,
                                                      std::string_view public_key_text);

}  // namespace morvane::provisioning
