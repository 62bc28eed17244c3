/*
 * Carries one backend start from credential to reply, holding the start lock throughout so that a
 * second caller waits and then finds the first one's backend. A recorded live backend is reused;
 * otherwise leftovers are killed and launches are tried in turn, each failure adding to one error
 * text. That text also steers the flow, since its wording decides whether a runtime is provisioned
 * again. The state lock is taken only to look and to record, not during the launch, so closing has
 * to be checked again before the child is stored.
 */
#include "backend/start_backend.h"

#include <algorithm>
#include <system_error>

#include "backend/backend_stop.h"
#include "backend/download_bearer.h"
#include "backend/launch_backend.h"
#include "platform/environment.h"
#include "provisioning/payload_state.h"
#include "provisioning/text.h"
#include "text/utf8.h"

namespace morvane::backend {

namespace {

namespace fs = std::filesystem;
using platform::Environment;
using provisioning::BackendLaunchSpec;

constexpr const char* kRuntimeBearer = "MORVANE_BACKEND_RUNTIME_BEARER";
constexpr const char* kModelBearer = "MORVANE_MODEL_DOWNLOAD_BEARER";

// The credential goes into the host's in-process overlay, which
// provisioning and the backend child read; never into the process
// environment, which every other program the host starts would inherit.
void supply_download_credential(const Result<fs::path>& resource_dir) {
  // A value that is already set wins, and with both set the file is not read. Failing to find a
  // token is no error here: the start goes on without one.
  if (Environment::get(kRuntimeBearer) && Environment::get(kModelBearer)) return;
  if (!resource_dir) return;
  const auto token = read_download_bearer(*resource_dir);
  if (!token) return;
  if (!Environment::get(kRuntimeBearer)) Environment::set_overlay(kRuntimeBearer, *token);
  if (!Environment::get(kModelBearer)) Environment::set_overlay(kModelBearer, *token);
}

// Having no usable custom program is not an error: an unset variable, a path that is not UTF-8 and
// a missing file all lead the caller to provisioning.
std::optional<BackendLaunchSpec> custom_launch_spec() {
  const auto program = Environment::get("MORVANE_BACKEND_BIN");
  if (!program || !text::is_utf8(*program)) return std::nullopt;
  // With an error code, exists() reports a failed lookup as false instead of throwing.
  std::error_code error;
  if (!fs::exists(*program, error)) return std::nullopt;
  BackendLaunchSpec spec;
  spec.program = *program;
  // Port 0 lets the system pick a free port; the one actually used comes back in LaunchedBackend.
  spec.args = {"--host", "127.0.0.1", "--port", "0"};
  const fs::path path(*program);
  if (path.has_relative_path()) spec.cwd = path.parent_path();
  spec.launch_source = "custom_env";
  return spec;
}

struct Started {
  LaunchedBackend backend;
  std::string source;
};

// Writes the record of a candidate that failed twice under "rejected";
// a failure is ignored.
void reject_candidate(const LaunchContext& context, const provisioning::BackendCodeCacheRecord& record) {
  auto cache = provisioning::backend_code_cache_dir(context.folders.app_data_dir);
  if (!cache) return;
  if (auto file = provisioning::payload_state_file(*cache / "rejected", record.version)) {
    (void)provisioning::write_payload_state(*file, record);
  }
}

// The candidate's second try, its rejection and the rollback. The error
// grows with the retry's; the rollback's own error is dropped.
Result<Started> retry_candidate(const LaunchContext& context, provisioning::BackendProvisioning& provisioning,
                                const BackendLaunchSpec& spec, std::string& error) {
  // The same spec is launched unchanged, still pending, so a second try that succeeds also
  // activates the candidate. The caller must have checked that code_payload is set, as it is
  // dereferenced below.
  auto retried = launch_backend_process(context, spec);
  if (retried) return Started{std::move(*retried), "backend_code_candidate_retry"};
  // Written into the caller's string, because the caller drops the returned error and searches
  // this text for signs of a broken runtime.
  error += "\n\nRetry do payload candidato tambem falhou: " + retried.error();
  const auto& candidate = spec.code_payload->record;
  // Recorded before the rollback, so the rejection stands even if the rollback fails too.
  reject_candidate(context, candidate);
  auto active = provisioning.read_active_payload();
  // No rollback if the active payload cannot be read, does not exist, or has the candidate's own
  // version, which has just failed twice.
  if (!active || !*active || (*active)->record.version == candidate.version) return make_error(error);
  BackendLaunchSpec rollback = spec;
  rollback.code_payload = **active;
  // The payload is already active, so this launch must not activate it again.
  rollback.code_payload->pending_activation = false;
  auto rolled_back = launch_backend_process(context, rollback);
  if (rolled_back) return Started{std::move(*rolled_back), "backend_code_rollback"};
  return make_error(error);
}

// The last attempt, made once and with no candidate retry of its own. Earlier errors stay at the
// front of the message, so the first cause is still visible.
Result<Started> recover_broken_runtime(const LaunchContext& context,
                                       provisioning::BackendProvisioning& provisioning,
                                       const std::string& error) {
  auto spec = provisioning.ensure_on_demand_runtime();
  if (!spec) return make_error(error + "\n\nFalha no bootstrap do runtime on-demand: " + spec.error());
  auto launched = launch_backend_process(context, *spec);
  if (!launched) {
    return make_error(error + "\n\nRuntime on-demand obtido, mas backend ainda falhou ao iniciar: " +
                      launched.error());
  }
  return Started{std::move(*launched), spec->launch_source};
}

Result<Started> start_new_backend(provisioning::BackendProvisioning& provisioning, const LaunchContext& context) {
  std::string error;
  // A custom program takes the place of provisioning only for the first launch. If its error shows
  // a broken runtime, the recovery below still turns to the provisioned one.
  auto spec = custom_launch_spec();
  if (!spec) {
    auto provisioned = provisioning.ensure_on_demand_runtime();
    if (provisioned) {
      spec = std::move(*provisioned);
    } else {
      // A provisioning error goes through the same marker check, so it too can lead to a second
      // attempt.
      error = provisioned.error();
    }
  }
  if (spec) {
    auto launched = launch_backend_process(context, *spec);
    if (launched) return Started{std::move(*launched), spec->launch_source};
    error = launched.error();
    if (spec->code_payload && spec->code_payload->pending_activation) {
      auto recovered = retry_candidate(context, provisioning, *spec, error);
      if (recovered) return recovered;
    }
  }
  // By now the text may hold both candidate failures; a marker in either is enough.
  if (!shows_broken_runtime(error)) return make_error(error);
  return recover_broken_runtime(context, provisioning, error);
}

Error state_update_error() { return make_error("Falha ao atualizar estado do backend."); }

}  // namespace

bool shows_broken_runtime(std::string_view error) {
  std::string lowered(error);
  // Folds only A to Z, whatever the locale, and leaves the bytes of UTF-8 letters alone.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  // Markers must be in lower case, since only the error is lowered. They match message texts built
  // elsewhere, so rewording such a message can switch the recovery off.
  for (std::string_view marker : {"failed to load python dll", "python314.dll", "nao foi encontrado sidecar",
                                  "backend encerrou antes de ficar pronto", "status: 4294967295"}) {
    if (lowered.find(marker) != std::string::npos) return true;
  }
  return false;
}

Result<StartBackendReply> ensure_backend_started(BackendState& state,
                                                      provisioning::BackendProvisioning& provisioning,
                                                      const LaunchContext& context) {
  auto start = state.lock_start();
  if (start.poisoned()) return make_error("Falha ao serializar inicializacao do backend.");
  supply_download_credential(context.folders.resource_dir);
  {
    auto running = state.lock_state();
    if (running.poisoned()) return make_error("Falha ao acessar estado do backend.");
    if (!running->child) {
      running->port.reset();
    } else if (running->child->has_exited()) {
      // Child and port are cleared together, so a dead backend's port is not handed out.
      running->child.reset();
      running->port.reset();
    } else if (running->port) {
      return make_start_backend_reply(*running->port, "reused", provisioning.read_active_code_version());
    }
  }
  // Backends that an ended host left behind would hold their ports and memory for good.
  kill_unowned_backends();
  auto started = start_new_backend(provisioning, context);
  if (!started) return std::move(started).take_error();
  // Carries the child out of the locked block, so that stopping it does not hold up others waiting
  // for the state.
  std::unique_ptr<platform::ChildProcess> unrecorded;
  {
    auto running = state.lock_state();
    // A child that cannot be recorded, because the state is broken or the
    // application began to close meanwhile, is stopped rather than left
    // running unseen.
    if (running.poisoned() || state.closing()) {
      unrecorded = std::move(started->backend.child);
    } else {
      running->child = std::move(started->backend.child);
      running->port = started->backend.port;
    }
  }
  if (unrecorded) {
    state.stop_unrecorded(std::move(unrecorded));
    return state_update_error();
  }
  // The code version is read after the launch, which may have activated a new payload.
  return make_start_backend_reply(started->backend.port, started->source,
                                       provisioning.read_active_code_version());
}

}  // namespace morvane::backend
