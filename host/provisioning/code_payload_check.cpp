/*
 * Reads the JSON manifest inside an unpacked payload folder and decides whether that folder is the
 * payload a cache record describes. validate_code_payload parses the manifest, compares it with
 * the record and then looks at the required files in their listed order; the first failure becomes
 * the returned error. Nothing is written or repaired here, so the check suits a fresh extraction
 * and an installed folder alike.
 */
#include "provisioning/code_payload_check.h"

#include "json/parser.h"
#include "json/record_reader.h"
#include "provisioning/code_manifest.h"
#include "provisioning/install_checks.h"
#include "provisioning/local_file.h"
#include "provisioning/safe_paths.h"
#include "provisioning/text.h"

namespace morvane::provisioning {

namespace fs = std::filesystem;

namespace {

// Version and entry point are trimmed first, so " 1.2.0\t" agrees with a record of "1.2.0", while
// a difference in case does not. record.version is compared as it is and must arrive trimmed. An
// empty required_files list counts as a disagreement, because the file loop would then have
// nothing to check.
bool agrees_with_record(const BackendCodePayloadManifest& manifest, const BackendCodeCacheRecord& record) {
  return manifest.schema_version == 1 && trim(manifest.version) == record.version &&
         manifest.required_runtime_loader_api_version == record.required_runtime_loader_api_version &&
         trim(manifest.entrypoint) == kPayloadEntrypoint && !manifest.required_files.empty();
}

// The path check comes before any lookup, so a refused name is not touched on disk. A folder under
// a required name lands in empty_or_invalid and gets the empty-file message.
Status check_required_file(const fs::path& folder, const std::string& file) {
  if (!is_safe_relative_path(file)) {
    return make_error("Payload de backend possui caminho inseguro: " + quoted_text(file) + ".");
  }
  const fs::path path = folder / as_relative_path(trim(file));
  std::string cause;
  switch (required_file_state(path, cause)) {
    case FileState::missing:
      return make_error("Payload de backend sem arquivo exigido " + quoted_path(path) + ": " + cause);
    case FileState::empty_or_invalid:
      return make_error("Payload de backend possui arquivo vazio: " + quoted_path(path) + ".");
    case FileState::present: break;
  }
  return Status::success();
}

}  // namespace

Result<BackendCodePayloadManifest> read_payload_manifest(std::string_view text) {
  Result<json::Value> document = json::parse(text);
  if (!document) return std::move(document).take_error();
  json::Reader in;
  json::Record record = in.record(*document, {"schema_version", "version",
                                              "required_runtime_loader_api_version", "entrypoint",
                                              "required_files"});
  BackendCodePayloadManifest manifest;
  manifest.schema_version = record.required<std::uint32_t>("schema_version");
  manifest.version = record.required<std::string>("version");
  manifest.required_runtime_loader_api_version =
      record.required<std::uint32_t>("required_runtime_loader_api_version");
  manifest.entrypoint = record.required<std::string>("entrypoint");
  manifest.required_files = record.required<std::vector<std::string>>("required_files");
  // The values read above are not checked one by one; finish decides between the filled manifest
  // and the reader's error.
  return in.finish(std::move(manifest));
}

Status validate_code_payload(const fs::path& folder, const BackendCodeCacheRecord& record) {
  Result<std::string> text = read_capped_file(folder / kPayloadManifestFile, kMaxManifestBytes);
  if (!text) {
    return make_error("Payload de backend sem " + quoted_text(kPayloadManifestFile) + ": " + text.error());
  }
  Result<BackendCodePayloadManifest> manifest = read_payload_manifest(*text);
  if (!manifest) return make_error(std::string(kPayloadManifestFile) + " invalido: " + manifest.error());
  if (!agrees_with_record(*manifest, record)) {
    return make_error(std::string(kPayloadManifestFile) + " diverge do manifesto assinado do backend.");
  }
  for (const std::string& file : manifest->required_files) {
    Status present = check_required_file(folder, file);
    if (!present) return present;
  }
  return Status::success();
}

}  // namespace morvane::provisioning
