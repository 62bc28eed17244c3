/*
 * Edits the child's environment in place through a small plan object that writes to the child and
 * tests the host. Identity variables are cleared and rewritten first, then resource paths, the
 * model manifest, the engine and the Python encoding follow. The order matters for the manifest:
 * the resources give a first value, which the payload and then the working folder may overwrite.
 */
#include "backend/backend_environment.h"

#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "backend/download_bearer.h"

namespace morvane::backend {

namespace {

namespace fs = std::filesystem;

// The error_code overload does not throw, so a path that is missing or cannot be examined counts
// as no file.
bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The order of the candidates is their precedence. A folder bearing a candidate's name is passed
// over.
std::optional<fs::path> first_file(const std::vector<fs::path>& candidates) {
  for (const auto& candidate : candidates) {
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// dump() throws on a string that is not valid UTF-8; the whole list then becomes "[]", not just
// the bad entry.
std::string capabilities_json(const std::vector<std::string>& capabilities) {
  try {
    return nlohmann::json(capabilities).dump();
  } catch (const nlohmann::json::exception&) {
    return "[]";
  }
}

// Keeps references, so both maps must outlive it. A variable the host sets to an empty text still
// counts as present.
class EnvironmentPlan {
 public:
  EnvironmentPlan(EnvironmentMap& child, const EnvironmentMap& host) : child_(child), host_(host) {}

  bool absent_in_host(const std::string& name) const { return !host_.contains(name); }
  void set(const std::string& name, const std::string& value) { child_[name] = value; }
  void remove(const std::string& name) { child_.erase(name); }

 private:
  EnvironmentMap& child_;
  const EnvironmentMap& host_;
};

void apply_identity(EnvironmentPlan& plan, const provisioning::BackendLaunchSpec& spec) {
  // All of these go first, so that a value inherited from the host cannot survive when the spec
  // has nothing to put in its place.
  for (const char* name :
       {"MORVANE_RUNTIME_VERSION", "MORVANE_RUNTIME_TARGET", "MORVANE_RUNTIME_MANIFEST_SCHEMA_VERSION",
        "MORVANE_RUNTIME_DECLARED_CAPABILITIES", "MORVANE_RUNTIME_LAUNCH_SOURCE",
        "MORVANE_BACKEND_CODE_DIR", "MORVANE_BACKEND_CODE_VERSION",
        "MORVANE_BACKEND_CODE_MANIFEST_SCHEMA_VERSION", "MORVANE_BACKEND_CODE_SOURCE",
        "MORVANE_BACKEND_CODE_SHA256"}) {
    plan.remove(name);
  }
  plan.set("MORVANE_RUNTIME_LAUNCH_SOURCE", spec.launch_source);
  if (spec.runtime_version) plan.set("MORVANE_RUNTIME_VERSION", *spec.runtime_version);
  if (spec.runtime_target) plan.set("MORVANE_RUNTIME_TARGET", *spec.runtime_target);
  // Capabilities are published only together with a schema version; without one, both variables
  // stay absent.
  if (spec.runtime_manifest_schema_version) {
    plan.set("MORVANE_RUNTIME_MANIFEST_SCHEMA_VERSION",
             std::to_string(*spec.runtime_manifest_schema_version));
    plan.set("MORVANE_RUNTIME_DECLARED_CAPABILITIES", capabilities_json(spec.declared_capabilities));
  }
  if (const auto& payload = spec.code_payload) {
    plan.set("MORVANE_BACKEND_CODE_DIR", payload->dir.string());
    plan.set("MORVANE_BACKEND_CODE_VERSION", payload->record.version);
    plan.set("MORVANE_BACKEND_CODE_MANIFEST_SCHEMA_VERSION",
             std::to_string(payload->record.schema_version));
    plan.set("MORVANE_BACKEND_CODE_SOURCE", payload->record.source);
    plan.set("MORVANE_BACKEND_CODE_SHA256", payload->record.sha256);
  }
}

void apply_resources(EnvironmentPlan& plan, const fs::path& resources) {
  plan.set("MORVANE_RESOURCES_DIR", resources.string());
  if (plan.absent_in_host("MORVANE_MODEL_MANIFEST") && is_file(resources / "model_manifest.json")) {
    plan.set("MORVANE_MODEL_MANIFEST", (resources / "model_manifest.json").string());
  }
  if (plan.absent_in_host("FFMPEG_BIN") && is_folder(resources / "ffmpeg" / "bin")) {
    plan.set("FFMPEG_BIN", (resources / "ffmpeg" / "bin").string());
  }
  if (plan.absent_in_host("MORVANE_VOICE_PREVIEWS_DIR") && is_folder(resources / "voice-previews")) {
    plan.set("MORVANE_VOICE_PREVIEWS_DIR", (resources / "voice-previews").string());
  }
  // Each variable is tested by itself, so the host may supply one and the file the other.
  if (const auto bearer = read_download_bearer(resources)) {
    if (plan.absent_in_host("MORVANE_MODEL_DOWNLOAD_BEARER")) plan.set("MORVANE_MODEL_DOWNLOAD_BEARER", *bearer);
    if (plan.absent_in_host("MORVANE_BACKEND_RUNTIME_BEARER")) plan.set("MORVANE_BACKEND_RUNTIME_BEARER", *bearer);
  }
}

// A payload's manifest replaces even the host's value, because it is set without asking the host.
void apply_model_manifest(EnvironmentPlan& plan, const provisioning::BackendLaunchSpec& spec) {
  if (spec.code_payload && is_file(spec.code_payload->dir / "model_manifest.json")) {
    plan.set("MORVANE_MODEL_MANIFEST", (spec.code_payload->dir / "model_manifest.json").string());
  }
  // This asks the host, not the child, so a working folder's manifest also replaces one just set
  // from the payload or the resources.
  if (plan.absent_in_host("MORVANE_MODEL_MANIFEST") && spec.cwd) {
    if (auto found = first_file({*spec.cwd / "_internal" / "model_manifest.json",
                                 *spec.cwd / "model_manifest.json"})) {
      plan.set("MORVANE_MODEL_MANIFEST", found->string());
    }
  }
}

void apply_engine(EnvironmentPlan& plan, const provisioning::BackendLaunchSpec& spec,
                  const std::optional<fs::path>& resources) {
  // A value from the host, even an empty one, ends the search before any path is tried.
  if (!plan.absent_in_host("MORVANE_ZUDUVOZOZ_CPP_BIN")) return;
  constexpr const char* kEngine = "zuduvozoz-tts";
  std::vector<fs::path> candidates;
  if (spec.cwd) {
    candidates.push_back(*spec.cwd / "_internal" / "bin" / kEngine);
    candidates.push_back(*spec.cwd / "bin" / kEngine);
    candidates.push_back(*spec.cwd / "zuduvozoz.cpp" / "build" / kEngine);
  }
  if (resources) {
    candidates.push_back(*resources / "_internal" / "bin" / kEngine);
    candidates.push_back(*resources / "binaries" / "_internal" / "bin" / kEngine);
    candidates.push_back(*resources / "zuduvozoz" / kEngine);
  }
  // Working folder candidates were added first and so win over the resources. If none is a file,
  // the variable is left unset.
  if (auto found = first_file(candidates)) plan.set("MORVANE_ZUDUVOZOZ_CPP_BIN", found->string());
}

}  // namespace

void build_backend_environment(EnvironmentMap& child, const EnvironmentMap& host,
                               const provisioning::BackendLaunchSpec& spec,
                               const std::optional<fs::path>& resource_dir,
                               const std::optional<fs::path>& backend_log) {
  EnvironmentPlan plan(child, host);
  apply_identity(plan, spec);
  // Must run before apply_model_manifest, or the resources' manifest would overwrite the payload's
  // and the working folder's.
  if (resource_dir) apply_resources(plan, *resource_dir);
  apply_model_manifest(plan, spec);
  apply_engine(plan, spec, resource_dir);
  plan.set("PYTHONIOENCODING", "utf-8:backslashreplace");
  plan.set("PYTHONUTF8", "1");
  if (backend_log) plan.set(std::string(kBackendLogVariable), backend_log->string());
}

}  // namespace morvane::backend
