/*
 * Reduces the active payload to its version, with a failed read and an absent payload both giving
 * nothing.
 */
#include "provisioning/backend_provisioning.h"

namespace morvane::provisioning {

std::optional<std::string> BackendProvisioning::read_active_code_version() {
  auto active = read_active_payload();
  if (!active || !*active) return std::nullopt;
  return (*active)->record.version;
}

}  // namespace morvane::provisioning
