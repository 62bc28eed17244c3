// What the backend start asks of provisioning. The start holds its start
// lock around every call, so an implementation never runs twice at once
// and needs no lock of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "provisioning/code_selection.h"
#include "provisioning/launch_spec.h"
#include "result.h"
#include "shell/app_handle.h"

namespace morvane::provisioning {

class BackendProvisioning {
 public:
  virtual ~BackendProvisioning() = default;

  // A launch of an installed (or freshly downloaded and installed) runtime
  // for this target, with the code payload chosen for it: a new candidate
  // (pending activation) or the active payload. Or one message. Called at
  // most twice per start: the second time after a launch failed in a way
  // that shows a broken runtime.
  virtual Result<BackendLaunchSpec> ensure_on_demand_runtime() = 0;

  // The active payload of "active.json" when its record and folder are
  // usable (not pending activation); nothing when there is none; a message
  // when the file cannot be read or parsed. Changes nothing.
  virtual Result<std::optional<BackendCodeSelection>> read_active_payload() = 0;

  // The active payload's version; nothing when there is none or reading it
  // fails.
  std::optional<std::string> read_active_code_version();
};

// The provisioning of the shipped program, which sends its download
// progress through `app`.
std::unique_ptr<BackendProvisioning> production_backend_provisioning(const shell::AppHandle& app);

}  // namespace morvane::provisioning
