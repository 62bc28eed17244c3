#include "provisioning/distribution_addresses.h"

namespace morvane::provisioning {

std::string default_runtime_manifest_url() {
  return std::string("https://") + MORVANE_DISTRIBUTION_HOST +
         "/manifests/backend-runtime-manifest.json";
}

std::string default_code_manifest_url() {
  return std::string("https://") + MORVANE_DISTRIBUTION_HOST +
         "/manifests/backend-code-manifest.json";
}

}  // namespace morvane::provisioning
