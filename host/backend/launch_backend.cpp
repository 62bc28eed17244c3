/*
 * Carries one launch from the log to an accepted child. The log comes first because its path
 * enters the child's environment and the host's notes and the output readers write to it. Output
 * flows from the readers through a shared channel to the readiness wait, whose port goes on to the
 * handshake and the result. The child is owned here until success hands it to the caller.
 */
#include "backend/launch_backend.h"

#include "backend/backend_environment.h"
#include "backend/backend_log.h"
#include "backend/code_payload_activation.h"
#include "backend/output_pumps.h"
#include "backend/readiness_wait.h"
#include "backend/runtime_handshake.h"
#include "platform/environment.h"

namespace morvane::backend {

namespace {

// A folder that could not be found becomes an absent value, so it does not stop the launch by
// itself.
std::optional<std::filesystem::path> known(const Result<std::filesystem::path>& folder) {
  if (!folder) return std::nullopt;
  return *folder;
}

std::string start_note(const provisioning::BackendLaunchSpec& spec) {
  std::string args;
  for (const auto& arg : spec.args) args += (args.empty() ? "" : " ") + arg;
  return "starting backend source=" + spec.launch_source + " program=" + spec.program + " args=" + args +
         " cwd=" + (spec.cwd ? spec.cwd->string() : "<none>");
}

std::string accepted_note(const provisioning::BackendLaunchSpec& spec) {
  const auto& schema = spec.runtime_manifest_schema_version;
  return "runtime handshake accepted schema=" + (schema ? std::to_string(*schema) : std::string("legacy")) +
         " version=" + spec.runtime_version.value_or("unknown") + " target=" + spec.runtime_target.value_or("unknown");
}

platform::ChildCommand child_command(const LaunchContext& context, const provisioning::BackendLaunchSpec& spec,
                                     const SharedBackendLog& log) {
  platform::ChildCommand command{spec.program, spec.args, spec.cwd, platform::Environment::snapshot()};
  // A program named by its bare file name runs in the host's own folder.
  if (command.cwd && command.cwd->empty()) command.cwd.reset();
  // A copy, because the builder changes command.environment while it still needs the host's values
  // as they were.
  const auto host = command.environment;
  build_backend_environment(command.environment, host, spec, known(context.folders.resource_dir),
                            log ? std::optional(log->path()) : std::nullopt);
  return command;
}

}  // namespace

Result<LaunchedBackend> launch_backend_process(const LaunchContext& context,
                                               const provisioning::BackendLaunchSpec& spec) {
  SharedBackendLog log = open_backend_log(context.folders.app_data_dir);
  const platform::ChildCommand command = child_command(context, spec, log);
  append_backend_log(log, kHostTag, start_note(spec));
  auto spawned = platform::spawn_child(command);
  if (!spawned) {
    return make_error("Falha ao iniciar backend (" + spec.launch_source + ") com '" + spec.program +
                      "': " + spawned.error());
  }
  std::unique_ptr<platform::ChildProcess> child = std::move(*spawned);
  // Shared with the readers, which go on logging output after this function has returned.
  auto channel = std::make_shared<OutputChannel>();
  start_output_readers(child->take_stdout(), child->take_stderr(), log, channel);
  auto ready = wait_for_backend_ready(*child, *channel,
                                      {context.timings.ready_timeout, context.timings.ready_poll});
  // Nobody takes lines from the channel after the wait, whether it succeeded or not.
  channel->stop_listening();
  if (!ready) {
    // Sound where the wait would leave a process behind: a child that
    // timed out or announced no port is ended with its tree and waited for.
    child->kill_tree_and_wait();
    return std::move(ready).take_error();
  }
  Status accepted = perform_runtime_handshake(*child, *ready, spec, log, context.timings.handshake_timeout);
  // Runs only after an accepted handshake, so a payload that fails it is not recorded as active.
  // Activation ends the child itself when it fails, which is why no kill follows here.
  if (accepted) accepted = activate_code_payload(*child, context.folders.app_data_dir, spec);
  if (!accepted) return make_error(accepted.error());
  append_backend_log(log, kHostTag, accepted_note(spec));
  return LaunchedBackend{std::move(child), *ready};
}

}  // namespace morvane::backend
