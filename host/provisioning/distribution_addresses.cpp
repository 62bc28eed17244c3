/*
 * Builds the two default manifest addresses by joining https, the configured distribution host and
 * a fixed path, so both point at the same host.
 */
#include "provisioning/distribution_addresses.h"

#include "config/distribution.h"

namespace morvane::provisioning {

std::string default_runtime_manifest_url() {
  return "https://" + std::string(config::kDistributionHost) +
         "/manifests/backend-runtime-manifest.json";
}

std::string default_code_manifest_url() {
  return "https://" + std::string(config::kDistributionHost) +
         "/manifests/backend-code-manifest.json";
}

}  // namespace morvane::provisioning
