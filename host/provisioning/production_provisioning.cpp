#include "provisioning/backend_provisioning.h"

namespace morvane::provisioning {

namespace {

// Until runtimes are provisioned, only a backend named by
// MORVANE_BACKEND_BIN can run.
class NoRuntimeProvisioning final : public BackendProvisioning {
 public:
  Result<BackendLaunchSpec> ensure_on_demand_runtime() override {
    return make_error(
        "Nenhum runtime do backend esta configurado nesta versao: defina MORVANE_BACKEND_BIN com o "
        "caminho do executavel do backend.");
  }
  Result<std::optional<BackendCodeSelection>> read_active_payload() override {
    return std::optional<BackendCodeSelection>();
  }
};

}  // namespace

std::unique_ptr<BackendProvisioning> production_backend_provisioning(const shell::AppHandle&) {
  return std::make_unique<NoRuntimeProvisioning>();
}

}  // namespace morvane::provisioning
