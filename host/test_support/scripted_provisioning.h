// Provisioning as a test scripts it: each call of ensure_on_demand_runtime
// takes the next answer (a spec, a message, or a step of its own), and the
// active payload is whatever the test sets.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>

#include "provisioning/backend_provisioning.h"
#include "provisioning/payload_state.h"

namespace morvane::test_support {

class ScriptedProvisioning final : public provisioning::BackendProvisioning {
 public:
  using Runtime = std::function<Result<provisioning::BackendLaunchSpec>()>;

  void then(Runtime runtime) { runtimes_.push_back(std::move(runtime)); }
  void then_spec(provisioning::BackendLaunchSpec spec) {
    then([spec] { return Result<provisioning::BackendLaunchSpec>(spec); });
  }
  void then_error(std::string message) {
    then([message] { return Result<provisioning::BackendLaunchSpec>(make_error(message)); });
  }

  Result<std::optional<provisioning::BackendCodeSelection>> active =
      std::optional<provisioning::BackendCodeSelection>();
  // When set, the active payload is the record in this file (none while
  // the file is missing), as an activation leaves it.
  std::optional<std::filesystem::path> active_file;
  int runtime_calls = 0;

  Result<provisioning::BackendLaunchSpec> ensure_on_demand_runtime() override {
    ++runtime_calls;
    if (runtimes_.empty()) return make_error("Nenhum runtime roteirizado.");
    Runtime next = std::move(runtimes_.front());
    runtimes_.pop_front();
    return next();
  }
  Result<std::optional<provisioning::BackendCodeSelection>> read_active_payload() override {
    if (!active_file) return active;
    if (!std::filesystem::exists(*active_file)) return std::optional<provisioning::BackendCodeSelection>();
    auto record = provisioning::read_payload_state(*active_file);
    if (!record) return std::move(record).take_error();
    return std::optional(provisioning::BackendCodeSelection{active_file->parent_path() / record->version, *record, false});
  }

 private:
  std::deque<Runtime> runtimes_;
};

}  // namespace morvane::test_support
