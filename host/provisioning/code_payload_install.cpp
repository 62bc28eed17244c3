/*
 * Turns a code manifest into an installed version folder in the code cache. install_code_payload
 * derives a normalised record, returns early if that version is already in place and valid, and
 * otherwise downloads, verifies, unpacks and moves the payload, stopping at the first error. The
 * order matters: the archive is opened only after its size and digest match, and the old version
 * folder is removed only after the new content has passed validation. The record ties the steps
 * together, giving the folder names, the expected digest and the values the payload manifest must
 * match.
 */
#include "provisioning/code_payload_install.h"

#include <algorithm>
#include <system_error>

#include "provisioning/archive_extraction.h"
#include "provisioning/code_payload_check.h"
#include "provisioning/install_checks.h"
#include "provisioning/quiet_file_ops.h"
#include "provisioning/runtime_target.h"
#include "provisioning/sha256_file.h"
#include "provisioning/text.h"

namespace morvane::provisioning {

namespace fs = std::filesystem;

namespace {

// Only A to Z are shifted, whatever the locale: "AB3f" becomes "ab3f", and bytes outside ASCII
// pass through unchanged.
std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// An archive that is not the signed one is deleted: kept, it would be found
// complete by every later start and never fetched anew.
Status verify_archive(const fs::path& archive, const BackendCodeManifest& manifest,
                      const BackendCodeCacheRecord& record) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(archive, error);
  // A size that cannot be read counts as 0, so against a non-zero expected size it takes the
  // mismatch path below. Comparing sizes first also avoids hashing a file that is plainly the
  // wrong one.
  const std::uint64_t actual = error ? 0 : size;
  if (actual != manifest.size_bytes) {
    fs::remove(archive, error);
    return make_error("Payload de backend com tamanho inesperado (" + std::to_string(actual) + ", esperado " +
                      std::to_string(manifest.size_bytes) + ").");
  }
  Result<std::string> digest = sha256_file(archive);
  if (!digest) return make_error(digest.error());
  // The comparison uses the record's trimmed, lower-case digest, while the message quotes the
  // manifest's digest as it was written.
  if (!same_digest(record.sha256, *digest)) {
    fs::remove(archive, error);
    return make_error("SHA256 do payload de backend invalido. Esperado " + manifest.sha256 + ", recebido " +
                      *digest + ".");
  }
  return Status::success();
}

Status unpack_into(const fs::path& archive, const fs::path& extracting, const BackendCodeCacheRecord& record) {
  // Leftovers of an interrupted try must go first: an old file could otherwise satisfy the
  // required-file check and be moved into the version folder with the new ones.
  remove_tree_quietly(extracting);
  std::error_code error;
  fs::create_directories(extracting, error);
  if (error) return make_error("Falha ao preparar extracao do payload de backend: " + error.message());
  Status extracted = extract_zip_archive(archive, extracting);
  if (!extracted) return extracted;
  return validate_code_payload(extracting, record);
}

// Call this only once extracting has been validated, since the first step discards whatever
// version was installed.
Status move_into_place(const fs::path& extracting, const fs::path& final_dir) {
  // A directory cannot be renamed onto one that has content, and a copy into it would leave stale
  // files among the new ones.
  remove_tree_quietly(final_dir);
  std::error_code error;
  fs::rename(extracting, final_dir, error);
  if (!error) return Status::success();
  // A rename can be refused, for instance across file systems. The copy leaves its source behind,
  // so that is removed afterwards, and a failure to remove it is returned as an error.
  Status copied = copy_directory_tree(extracting, final_dir);
  if (!copied) return copied;
  fs::remove_all(extracting, error);
  if (error) {
    return make_error("Falha ao limpar extracao temporaria do payload de backend: " + error.message());
  }
  return Status::success();
}

}  // namespace

BackendCodeCacheRecord code_cache_record(const BackendCodeManifest& manifest) {
  BackendCodeCacheRecord record;
  record.version = std::string(trim(manifest.version));
  record.schema_version = manifest.schema_version;
  record.required_runtime_loader_api_version = manifest.required_runtime_loader_api_version;
  record.target = std::string(kRuntimeTarget);
  record.required_capabilities = manifest.required_capabilities;
  std::sort(record.required_capabilities.begin(), record.required_capabilities.end());
  // unique drops only neighbouring repeats, hence the sort before it: zeta, pytorch_cuda, zeta,
  // alpha becomes alpha, pytorch_cuda, zeta, zeta, and the second zeta is cut off.
  record.required_capabilities.erase(
      std::unique(record.required_capabilities.begin(), record.required_capabilities.end()),
      record.required_capabilities.end());
  record.sha256 = lower_ascii(trim(manifest.sha256));
  record.source = kRemoteCodeSource;
  return record;
}

std::string code_payload_source(const BackendCodeManifest& manifest) {
  return read_text_variable("MORVANE_BACKEND_CODE_ARCHIVE").value_or(std::string(trim(manifest.url)));
}

Result<BackendCodeSelection> install_code_payload(const fs::path& code_cache, const BackendCodeManifest& manifest,
                                                  ProgressSink& progress, const DownloadTimings& timings) {
  std::error_code error;
  fs::create_directories(code_cache, error);
  if (error) return make_error("Falha ao criar cache do payload de backend: " + error.message());
  BackendCodeCacheRecord record = code_cache_record(manifest);
  const fs::path final_dir = code_cache / record.version;
  // An existing folder that fails validation is not an error: control falls through to a full
  // install, which replaces it.
  if (is_existing_folder(final_dir) && validate_code_payload(final_dir, record)) {
    return BackendCodeSelection{final_dir, std::move(record), true};
  }

  const fs::path downloads = code_cache / "downloads";
  fs::create_directories(downloads, error);
  if (error) return make_error("Falha ao criar downloads do payload de backend: " + error.message());
  // The version in the name keeps a resumed download from continuing the archive of another
  // version.
  const fs::path archive = downloads / ("morvane-backend-code-" + record.version + ".zip");
  const std::string source = code_payload_source(manifest);
  emit_code_download_progress(progress, "downloading", 0, manifest.size_bytes,
                              "Baixando atualizacao do codigo do backend.", source);
  Status downloaded = download_with_resume(progress, source, archive, manifest.size_bytes, timings);
  if (!downloaded) return make_error(downloaded.error());
  Status verified = verify_archive(archive, manifest, record);
  if (!verified) return make_error(verified.error());

  // The folder sits beside the final one in the same cache, so the move is normally a plain
  // rename.
  const fs::path extracting = code_cache / (record.version + "-extracting");
  Status unpacked = unpack_into(archive, extracting, record);
  if (!unpacked) return make_error(unpacked.error());
  Status placed = move_into_place(extracting, final_dir);
  if (!placed) return make_error(placed.error());
  emit_code_download_progress(progress, "completed", manifest.size_bytes, manifest.size_bytes,
                              "Atualizacao do codigo do backend pronta para validacao.", source);
  // The final true marks the selection as pending activation, just as for a reused folder above.
  return BackendCodeSelection{final_dir, std::move(record), true};
}

}  // namespace morvane::provisioning
