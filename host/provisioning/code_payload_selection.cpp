/*
 * Chooses a launch's payload by setting the cache's recorded state against a signed manifest.
 * resolve_code_payload settles the loader question before it locates the cache, and read_active_in
 * then yields the optional that select_payload falls back on. select_payload tests for rejection,
 * then for a version below the highest, then for one no newer than the active payload, and
 * installs when none of these ends the choice. State between launches lives in the cache's files,
 * and failures travel up as Result messages.
 */
#include "provisioning/code_payload_selection.h"


#include "provisioning/code_manifest.h"
#include "provisioning/code_payload_check.h"
#include "provisioning/code_payload_install.h"
#include "provisioning/install_checks.h"
#include "provisioning/quiet_file_ops.h"
#include "provisioning/payload_state.h"
#include "provisioning/runtime_target.h"
#include "provisioning/text.h"
#include "provisioning/version_order.h"

namespace morvane::provisioning {

namespace fs = std::filesystem;

namespace {

using ActivePayload = std::optional<BackendCodeSelection>;

bool runs_here(const BackendCodeCacheRecord& record) {
  return record.schema_version == 1 && record.required_runtime_loader_api_version == kSupportedLoaderApiVersion &&
         record.target == kRuntimeTarget && contains_pytorch_cuda(record.required_capabilities) &&
         is_code_version_folder_name(record.version);
}

Result<ActivePayload> read_active_in(const fs::path& cache) {
  const fs::path file = cache / "active.json";
  if (!is_existing_file(file)) return ActivePayload();
  Result<BackendCodeCacheRecord> record = read_payload_state(file);
  if (!record) return std::move(record).take_error();
  if (!runs_here(*record)) return ActivePayload();
  // runs_here must come before this join: it checks that the version is a folder name, so a record
  // whose version is ".." cannot point outside the cache.
  const fs::path folder = cache / record->version;
  // A folder that fails the check counts as no active payload rather than an error, so
  // select_payload can still install one from the manifest.
  if (!validate_code_payload(folder, *record)) return ActivePayload();
  return ActivePayload(BackendCodeSelection{folder, std::move(*record), false});
}

bool was_rejected(const fs::path& cache, std::string_view version) {
  const std::optional<fs::path> file = payload_state_file(cache / "rejected", version);
  return file && is_existing_file(*file);
}

bool is_below_highest(const fs::path& cache, const std::string& version) {
  // A highest.json that is missing or cannot be read sets no lower bound. With 1.2.0 recorded, a
  // manifest at 1.1.9 is below it, while one at 1.2.0 is not, since compare_versions is false for
  // equal versions.
  Result<BackendCodeCacheRecord> highest = read_payload_state(cache / "highest.json");
  return highest && compare_versions(highest->version, version);
}

// The active payload when there is one, else the message.
Result<BackendCodeSelection> active_or(const ActivePayload& active, std::string message) {
  if (active) return *active;
  return make_error(std::move(message));
}

Result<BackendCodeSelection> select_payload(const ProvisioningContext& context, const fs::path& cache,
                                            const ActivePayload& active) {
  Result<BackendCodeManifest> manifest = load_signed_code_manifest(code_manifest_address(), context.code_public_key);
  if (!manifest) {
    return active_or(active, "Nao foi possivel obter o primeiro payload assinado do backend: " + manifest.error());
  }
  // The rejection file is named by the trimmed version, as installation names it.
  if (was_rejected(cache, trim(manifest->version))) {
    return active_or(active, "A unica versao disponivel do payload foi rejeitada durante a inicializacao.");
  }
  if (is_below_highest(cache, manifest->version)) {
    return active_or(active, "Manifesto de codigo remoto tenta reduzir uma versao ja aceita.");
  }
  // A manifest at the active version or older ends here without a download, even when highest.json
  // is absent.
  if (active && !compare_versions(manifest->version, active->record.version)) return *active;
  // An installation failure goes to the caller as it is, not through active_or, so it fails the
  // launch even with an active payload.
  return install_code_payload(cache, *manifest, context.progress, context.download_timings);
}

}  // namespace

Result<ActivePayload> read_active_payload(const Result<fs::path>& app_data_dir) {
  Result<fs::path> cache = backend_code_cache_dir(app_data_dir);
  if (!cache) return std::move(cache).take_error();
  return read_active_in(*cache);
}

Result<BackendLaunchSpec> resolve_code_payload(const ProvisioningContext& context,
                                               const std::optional<BackendRuntimeCodeLoader>& code_loader,
                                               BackendLaunchSpec spec) {
  if (!code_loader) return spec;
  if (code_loader->api_version != kSupportedLoaderApiVersion) {
    return make_error("Runtime base nao possui a API esperada para carregar codigo externo.");
  }
  Result<fs::path> cache = backend_code_cache_dir(context.app_data_dir);
  if (!cache) return std::move(cache).take_error();
  Result<ActivePayload> active = read_active_in(*cache);
  if (!active) return std::move(active).take_error();
  Result<BackendCodeSelection> selection = select_payload(context, *cache, *active);
  if (!selection) return std::move(selection).take_error();
  spec.code_payload = std::move(*selection);
  return spec;
}

}  // namespace morvane::provisioning
