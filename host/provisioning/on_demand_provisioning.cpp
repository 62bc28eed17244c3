/*
 * Forwards both calls to the free functions, handing over the stored context.
 */
#include "provisioning/on_demand_provisioning.h"

#include "provisioning/code_payload_selection.h"
#include "provisioning/on_demand_runtime.h"

namespace morvane::provisioning {

Result<BackendLaunchSpec> OnDemandProvisioning::ensure_on_demand_runtime() {
  // Unqualified, the name would find this method and not the free function.
  return provisioning::ensure_on_demand_runtime(context_);
}

Result<std::optional<BackendCodeSelection>> OnDemandProvisioning::read_active_payload() {
  return provisioning::read_active_payload(context_.app_data_dir);
}

}  // namespace morvane::provisioning
