/*
 * Builds the provisioning object for a real start by resolving the folders, the progress sink and
 * the built-in key once and forwarding both calls to OnDemandProvisioning.
 */
#include "config/app_folders.h"
#include "platform/folders.h"
#include "provisioning/backend_provisioning.h"
#include "provisioning/code_public_key.h"
#include "provisioning/on_demand_provisioning.h"

namespace morvane::provisioning {

namespace {

// Folders resolved for this start, progress sent to the page, and the key
// the program was built with.
class ShippedProvisioning final : public BackendProvisioning {
 public:
  explicit ShippedProvisioning(const shell::AppHandle& app)
      : progress_(app),
        on_demand_(ProvisioningContext{config::app_data_dir(), platform::resource_dir(), progress_,
                                       std::string(built_in_code_public_key())}) {}

  Result<BackendLaunchSpec> ensure_on_demand_runtime() override { return on_demand_.ensure_on_demand_runtime(); }
  Result<std::optional<BackendCodeSelection>> read_active_payload() override {
    return on_demand_.read_active_payload();
  }

 private:
  // Must stay declared before on_demand_: the context keeps a reference to it, and members are
  // built in declaration order and destroyed in reverse.
  AppProgressSink progress_;
  OnDemandProvisioning on_demand_;
};

}  // namespace

std::unique_ptr<BackendProvisioning> production_backend_provisioning(const shell::AppHandle& app) {
  return std::make_unique<ShippedProvisioning>(app);
}

}  // namespace morvane::provisioning
