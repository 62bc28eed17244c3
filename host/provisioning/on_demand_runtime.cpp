/*
 * Yields a launch for the backend runtime, reusing an installed copy when one passes its checks
 * and installing from the archive when none does. An install runs in a fixed order: fetch, verify,
 * unpack into a temporary folder, check, then move into the version folder. A copy already in that
 * folder is therefore removed only once its replacement has its executable and required files.
 * Cached and fresh launches meet again at the end, where the manifest's details are added and the
 * code payload is resolved.
 */
#include "provisioning/on_demand_runtime.h"

#include <system_error>

#include "platform/environment.h"
#include "provisioning/archive_extraction.h"
#include "provisioning/code_payload_selection.h"
#include "provisioning/install_checks.h"
#include "provisioning/quiet_file_ops.h"
#include "provisioning/runtime_manifest.h"
#include "provisioning/runtime_target.h"
#include "provisioning/sha256_file.h"
#include "provisioning/text.h"

namespace morvane::provisioning {

namespace fs = std::filesystem;

namespace {

// Loopback only; by convention port 0 lets the system choose a free port.
const std::vector<std::string> kLaunchArgs = {"--host", "127.0.0.1", "--port", "0"};

// Iterating a path already merges repeated separators, and a trailing one gives an empty last
// part, dropped here: "/a//b/" becomes "/", "a", "b", the same as "/a/b".
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The executable's folder holds it and its support folder, and the
// manifest's required files are there.
std::optional<fs::path> usable_executable(const fs::path& folder, const BackendRuntimeEntry& entry) {
  // The cause is dropped on purpose: a copy that fails is passed over, and the search goes on to
  // the next folder or to a new install.
  if (!check_runtime_files(folder, entry)) return std::nullopt;
  std::optional<fs::path> executable = find_backend_executable(folder);
  if (!executable || !is_existing_folder(executable->parent_path() / "_internal")) return std::nullopt;
  return executable;
}

// Version, target, schema and capabilities stay unset here; ensure_on_demand_runtime fills them
// for cached and fresh launches alike.
BackendLaunchSpec launch_of(const fs::path& program, const fs::path& cwd, std::string source) {
  BackendLaunchSpec spec;
  spec.program = program.string();
  spec.args = kLaunchArgs;
  spec.cwd = cwd;
  spec.launch_source = std::move(source);
  return spec;
}

std::optional<BackendLaunchSpec> find_installed_copy(const ProvisioningContext& context, const fs::path& app_data,
                                                     std::string_view version, const BackendRuntimeEntry& entry) {
  std::vector<fs::path> folders;
  // The data folder must go in first, because the launch source below is told by index. When
  // another root is the same folder, the earlier entry stands and it still counts as index 0.
  push_unique_path(folders, runtime_install_dir(app_data, version, kRuntimeTarget));
  if (context.resource_dir) push_unique_path(folders, runtime_install_dir(*context.resource_dir, version, kRuntimeTarget));
  if (const std::optional<std::string> local = platform::Environment::get("LOCALAPPDATA")) {
    push_unique_path(folders, runtime_install_dir(fs::path(*local) / "Morvane", version, kRuntimeTarget));
  }
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (std::optional<fs::path> executable = usable_executable(folders[i], entry)) {
      return launch_of(*executable, executable->parent_path(),
                       i == 0 ? "runtime_on_demand_cache" : "installer_runtime_cache");
    }
  }
  return std::nullopt;
}

// A complete archive that is not the one the manifest describes is
// deleted: kept, every later start would find it complete and never fetch
// it again.
Status verify_archive(const fs::path& archive, const BackendRuntimeEntry& entry) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(archive, error);
  const std::uint64_t expected = entry.size_bytes.value_or(0);
  // The cheap comparison comes first and spares hashing an archive of the wrong length. A size
  // that is absent, 0 or unreadable decides nothing here.
  if (expected != 0 && !error && size != 0 && size != expected) {
    fs::remove(archive, error);
    return make_error("Runtime on-demand com tamanho inesperado. Esperado: " + std::to_string(expected) +
                      " bytes, recebido: " + std::to_string(size) + " bytes.");
  }
  const std::string digest(trim(entry.sha256.value_or("")));
  if (digest.empty()) return Status::success();
  Result<std::string> computed = sha256_file(archive);
  // A failed read says nothing about the content, so the archive is kept, unlike after a mismatch.
  if (!computed) return make_error(computed.error());
  if (!same_digest(digest, *computed)) {
    fs::remove(archive, error);
    return make_error("SHA256 do runtime on-demand invalido. Esperado: " + digest +
                      ", recebido: " + *computed + ".");
  }
  return Status::success();
}

// Leaves the archive in the downloads folder after success, so that a damaged install can be
// rebuilt without fetching it again.
Result<fs::path> fetch_archive(const ProvisioningContext& context, const fs::path& app_data,
                               const std::string& version, const BackendRuntimeEntry& entry) {
  // The variable wins over the manifest's url, and its archive goes through the same size and
  // digest checks.
  std::optional<std::string> source = read_text_variable("MORVANE_BACKEND_RUNTIME_ZIP");
  if (!source && !trim(entry.url.value_or("")).empty()) source = std::string(trim(*entry.url));
  if (!source) {
    return make_error("Runtime on-demand sem origem configurada para '" + std::string(kRuntimeTarget) +
                      "'. Defina MORVANE_BACKEND_RUNTIME_ZIP ou preencha url no manifesto.");
  }
  const fs::path downloads = app_data / "runtime" / "downloads";
  std::error_code error;
  fs::create_directories(downloads, error);
  if (error) {
    return make_error("Falha ao criar cache de downloads do runtime " + quoted_path(downloads) + ": " +
                      error.message());
  }
  // Version and target are part of the name, so an archive kept for one version is not taken for
  // another's.
  const fs::path archive = downloads / ("morvane-runtime-" + version + "-" + std::string(kRuntimeTarget) + ".zip");
  Status downloaded = download_with_resume(context.progress, *source, archive, entry.size_bytes,
                                           context.download_timings);
  if (!downloaded) return make_error(downloaded.error());
  Status verified = verify_archive(archive, entry);
  if (!verified) return make_error(verified.error());
  return archive;
}

// Moves the unpacked runtime (the extraction folder itself, or the folder
// inside it that holds the executable) to its version folder.
Status move_into_place(const fs::path& extracting, const fs::path& unpacked, const fs::path& install_dir) {
  // A rename onto a folder that is not empty fails, so the old copy has to go first.
  remove_tree_quietly(install_dir);
  std::error_code error;
  fs::rename(unpacked, install_dir, error);
  if (error) {
    // A rename cannot cross file systems, among other causes; copying the tree gives the same
    // result, but leaves the source behind.
    Status copied = copy_directory_tree(unpacked, install_dir);
    if (!copied) return copied;
    // Here the whole extraction folder was copied, and failing to delete it is reported. In the
    // other cases the cleanup below is quiet.
    if (unpacked == extracting) {
      fs::remove_all(extracting, error);
      if (error) return make_error("Falha ao limpar pasta temporaria de runtime: " + error.message());
      return Status::success();
    }
  }
  // After a rename of the extraction folder itself nothing is left to remove. When an inner folder
  // was moved, this discards what lay around it, such as a README beside the runtime.
  remove_tree_quietly(extracting);
  return Status::success();
}

Result<BackendLaunchSpec> install_runtime(const ProvisioningContext& context, const fs::path& app_data,
                                          const std::string& version, const BackendRuntimeEntry& entry) {
  const fs::path install_dir = runtime_install_dir(app_data, version, kRuntimeTarget);
  Result<fs::path> archive = fetch_archive(context, app_data, version, entry);
  if (!archive) return std::move(archive).take_error();

  const fs::path parent = install_dir.parent_path();
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) {
    return make_error("Falha ao preparar pasta de instalacao do runtime " + quoted_path(parent) + ": " +
                      error.message());
  }
  // The temporary folder is a sibling of the install folder, which normally keeps both on one file
  // system and lets the move be a plain rename.
  const fs::path extracting = parent / (version + "-" + std::string(kRuntimeTarget) + "-extracting");
  // Files left by an interrupted install would mix with the new ones, and the search for the
  // executable could find the old one.
  remove_tree_quietly(extracting);
  fs::create_directories(extracting, error);
  if (error) {
    return make_error("Falha ao criar pasta temporaria de extracao do runtime " + quoted_path(extracting) + ": " +
                      error.message());
  }
  Status extracted = extract_zip_archive(*archive, extracting);
  if (!extracted) return make_error(extracted.error());
  const std::optional<fs::path> found = find_backend_executable(extracting);
  if (!found) {
    return make_error("Runtime on-demand extraido sem executavel do backend em " + quoted_path(extracting) + ".");
  }
  // The folder that holds the executable becomes the install folder, however deep the archive puts
  // it: "dist/morvane/" is stripped along with its siblings.
  const fs::path unpacked = found->parent_path();
  const fs::path name = found->filename();
  // Checked before the move, while the previous copy is still in place.
  Status complete = check_runtime_files(unpacked, entry);
  if (!complete) {
    return make_error("Runtime on-demand extraido sem as capacidades declaradas no manifesto: " + complete.error());
  }
  Status placed = move_into_place(extracting, unpacked, install_dir);
  if (!placed) return make_error(placed.error());

  // The prefix and target give the preferred name. An archive that spells it otherwise, such as
  // "Morvane-Backend", falls back to the name found during extraction.
  fs::path executable = install_dir / (std::string(kBackendExecutablePrefix) + "-" + std::string(kRuntimeTarget));
  if (!is_existing_file(executable)) executable = install_dir / name;
  if (!is_existing_file(executable)) {
    return make_error("Runtime on-demand instalado sem executavel esperado em " + quoted_path(executable) + ".");
  }
  // usable_executable demands this folder too, so a copy without it would be refused at the next
  // start.
  if (!is_existing_folder(install_dir / "_internal")) {
    return make_error("Runtime on-demand instalado sem pasta _internal em " + quoted_path(install_dir / "_internal") +
                      ".");
  }
  return launch_of(executable, install_dir, "runtime_on_demand_download");
}

}  // namespace

fs::path runtime_install_dir(const fs::path& root, std::string_view version, std::string_view target) {
  // The trim keeps a stray space or newline in the version out of the folder name.
  return root / "runtime" / "backend" / std::string(trim(version)) / std::string(target);
}

// The first spelling is kept and the order of the list is unchanged, which callers that rank
// folders by position rely on.
void push_unique_path(std::vector<fs::path>& paths, const fs::path& path) {
  const std::vector<fs::path> wanted = components(path);
  for (const fs::path& listed : paths) {
    if (components(listed) == wanted) return;
  }
  paths.push_back(path);
}

Result<BackendLaunchSpec> ensure_on_demand_runtime(const ProvisioningContext& context) {
  Result<BackendRuntimeManifest> manifest = load_runtime_manifest(context.resource_dir);
  if (!manifest) return std::move(manifest).take_error();
  // The manifest is settled before the data folder is looked at, so a target without an entry
  // fails with nothing written. The entry is a reference into the manifest, which has to outlive
  // its use below.
  const auto found = manifest->runtimes.find(std::string(kRuntimeTarget));
  if (found == manifest->runtimes.end()) {
    return make_error("Manifesto de runtime on-demand nao possui entrada para target '" +
                      std::string(kRuntimeTarget) + "'.");
  }
  const BackendRuntimeEntry& entry = found->second;
  const std::string version(trim(manifest->version));
  // The context carries the failure to find the data folder, and it surfaces here, where the
  // folder is first needed.
  if (!context.app_data_dir) {
    return make_error("Falha ao localizar app_data_dir para runtime on-demand: " + context.app_data_dir.error());
  }
  const fs::path& app_data = *context.app_data_dir;

  std::optional<BackendLaunchSpec> installed = find_installed_copy(context, app_data, version, entry);
  Result<BackendLaunchSpec> spec = installed ? Result<BackendLaunchSpec>(std::move(*installed))
                                             : install_runtime(context, app_data, version, entry);
  if (!spec) return spec;
  // Set after either path, so a launch from the cache describes the runtime as fully as one just
  // installed.
  spec->runtime_version = version;
  spec->runtime_target = std::string(kRuntimeTarget);
  spec->runtime_manifest_schema_version = manifest->schema_version;
  for (const auto& [name, capability] : entry.capabilities) spec->declared_capabilities.push_back(name);
  return resolve_code_payload(context, entry.code_loader, std::move(*spec));
}

}  // namespace morvane::provisioning
