// The provisioning the start procedure uses when no custom backend is
// configured: runtimes and code payloads installed from the manifests.
#pragma once

#include "provisioning/backend_provisioning.h"
#include "provisioning/provisioning_context.h"

namespace morvane::provisioning {

class OnDemandProvisioning final : public BackendProvisioning {
 public:
  explicit OnDemandProvisioning(ProvisioningContext context) : context_(std::move(context)) {}

  Result<BackendLaunchSpec> ensure_on_demand_runtime() override;
  Result<std::optional<BackendCodeSelection>> read_active_payload() override;

 private:
  ProvisioningContext context_;
};

}  // namespace morvane::provisioning
