/*
 * Promotes a payload that waits for activation: its record goes to active.json and highest.json in
 * the backend code cache, then a rejection record of the same version is removed. A failed step
 * before that removal comes back as a Status, and the child is then ended, so a caller does not go
 * on with a backend whose activation was not recorded.
 */
#include "backend/code_payload_activation.h"

#include <system_error>

#include "provisioning/payload_state.h"

namespace morvane::backend {

namespace {

Status write_active_and_highest(const Result<std::filesystem::path>& app_data_dir,
                                const provisioning::BackendCodeCacheRecord& record) {
  auto cache = provisioning::backend_code_cache_dir(app_data_dir);
  if (!cache) return std::move(cache).take_error();
  if (Status active = provisioning::write_payload_state(*cache / "active.json", record); !active) return active;
  if (Status highest = provisioning::write_payload_state(*cache / "highest.json", record); !highest) return highest;
  // Comes after both writes, so a failed write keeps the rejection. Errors in this step are
  // dropped, because the activation is already recorded by then.
  if (auto rejected = provisioning::payload_state_file(*cache / "rejected", record.version)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(*rejected, error)) std::filesystem::remove(*rejected, error);
  }
  return Status::success();
}

}  // namespace

Status activate_code_payload(platform::ChildProcess& child, const Result<std::filesystem::path>& app_data_dir,
                             const provisioning::BackendLaunchSpec& spec) {
  if (!spec.code_payload || !spec.code_payload->pending_activation) return Status::success();
  Status written = write_active_and_highest(app_data_dir, spec.code_payload->record);
  if (written) return written;
  child.kill_tree_and_wait();
  return make_error("Backend iniciou, mas nao foi possivel ativar o payload validado: " + written.error());
}

}  // namespace morvane::backend
