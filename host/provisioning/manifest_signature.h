// Detached Ed25519 signatures of code manifests: standard Base64 (padded)
// of 64 bytes, checked over the manifest's exact bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace morvane::provisioning {

// The key line of a public key text: lines split at LF (a CR before it
// dropped), trimmed, empty and "#" lines skipped; the first one left.
// Nothing when there is none or it is "UNCONFIGURED".
std::optional<std::string> public_key_line(std::string_view key_text);

// `address` names the manifest in the messages.
Status verify_manifest_signature(std::string_view manifest_bytes,
                                 std::string_view signature_bytes, std::string_view address,
                                 std::string_view public_key_text);

}  // namespace morvane::provisioning
