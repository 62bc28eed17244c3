/*
 * Obtains the code manifest and accepts it only after a fixed chain of steps.
 * load_signed_code_manifest fetches the manifest and its signature, verifies the signature over
 * the raw bytes, then parses them and checks the fields against this application. Each step hands
 * its result to the next, and the first fault ends the chain with a message. Fetching treats local
 * files and HTTP addresses alike, with the same size limit for both.
 */
#include "provisioning/code_manifest.h"

#include <algorithm>
#include <filesystem>

#include "config/identity.h"
#include "json/parser.h"
#include "json/record_reader.h"
#include "provisioning/distribution_addresses.h"
#include "provisioning/http_request.h"
#include "provisioning/install_checks.h"
#include "provisioning/local_file.h"
#include "provisioning/manifest_signature.h"
#include "provisioning/payload_state.h"
#include "provisioning/runtime_target.h"
#include "provisioning/text.h"
#include "provisioning/version_order.h"

namespace morvane::provisioning {

namespace {

// Accepts digits of either case but no blanks: the length must be exactly 64, so a digest with a
// space in front is refused, not trimmed.
bool is_hex_digest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

Result<std::string> read_local_manifest(const std::filesystem::path& path) {
  Result<std::string> bytes = read_capped_file(path, kMaxManifestBytes);
  if (!bytes) {
    return make_error("Falha ao ler manifesto local de codigo " + quoted_path(path) + ": " +
                      bytes.error());
  }
  return bytes;
}

}  // namespace

// A variable holding only blanks counts as unset, and blanks around a real value are dropped.
std::string code_manifest_address() {
  return read_text_variable("MORVANE_BACKEND_CODE_MANIFEST_URL")
      .value_or(default_code_manifest_url());
}

Result<std::string> fetch_code_manifest(std::string_view address,
                                        std::chrono::milliseconds timeout) {
  const std::string text(trim(address));
  if (text.starts_with("file://")) return read_local_manifest(text.substr(7));
  std::error_code error;
  // The error_code overload returns false where the other would throw. A plain path that names no
  // regular file therefore goes on to the HTTP request, and its message is a download fault.
  if (std::filesystem::is_regular_file(text, error)) return read_local_manifest(text);
  const std::optional<HttpGetOutcome> outcome = http_get(text, timeout, kMaxManifestBytes);
  if (!outcome) {
    return make_error(std::string("Falha ao criar cliente HTTP do manifesto de codigo: ") +
                      kClientUnavailable);
  }
  // The outcome is judged in the order of the exchange: sending, status, then body. A refused
  // status is thus reported as such even if reading its body failed too.
  if (outcome->send_error) {
    return make_error("Falha ao baixar manifesto de codigo em " + quoted_text(text) + ": " +
                      *outcome->send_error);
  }
  if (outcome->status < 200 || outcome->status > 299) {
    return make_error("Download do manifesto de codigo falhou em " + quoted_text(text) +
                      " (HTTP " + std::to_string(outcome->status) + ").");
  }
  if (outcome->read_error) {
    return make_error("Falha ao ler manifesto de codigo em " + quoted_text(text) + ": " +
                      *outcome->read_error);
  }
  return outcome->body;
}

// Fields are read without a check after each one; a fault met on the way comes out of in.finish in
// place of the manifest. This covers form and types only, and the values are judged by
// check_code_manifest.
Result<BackendCodeManifest> read_code_manifest(std::string_view bytes) {
  Result<json::Value> document = json::parse(bytes);
  if (!document) return std::move(document).take_error();
  json::Reader in;
  json::Record record = in.record(
      *document, {"schema_version", "version", "min_app_version",
                  "required_runtime_loader_api_version", "targets", "required_capabilities", "url",
                  "sha256", "size_bytes"});
  BackendCodeManifest manifest;
  manifest.schema_version = record.required<std::uint32_t>("schema_version");
  manifest.version = record.required<std::string>("version");
  manifest.min_app_version = record.required<std::string>("min_app_version");
  manifest.required_runtime_loader_api_version =
      record.required<std::uint32_t>("required_runtime_loader_api_version");
  manifest.targets = record.required<std::vector<std::string>>("targets");
  manifest.required_capabilities = record.required<std::vector<std::string>>("required_capabilities");
  manifest.url = record.required<std::string>("url");
  manifest.sha256 = record.required<std::string>("sha256");
  manifest.size_bytes = record.required<std::uint64_t>("size_bytes");
  return in.finish(std::move(manifest));
}

// Returns the first fault found, so the order of the checks decides which message appears. Blanks
// are trimmed for the comparisons only: " .. " is refused as "..", while an accepted manifest
// keeps its texts exactly as published, and whoever uses them must trim again.
Status check_code_manifest(const BackendCodeManifest& manifest, std::string_view address) {
  const std::string where = quoted_text(address);
  if (manifest.schema_version != 1 || trim(manifest.version).empty() ||
      trim(manifest.min_app_version).empty() || trim(manifest.url).empty()) {
    return make_error("Manifesto de codigo de backend incompleto em " + where + ".");
  }
  // The version names a folder that installation deletes and writes.
  if (!is_code_version_folder_name(trim(manifest.version))) {
    return make_error("Manifesto de codigo de backend invalido em " + where + ": version.");
  }
  // The loader API must be equal, not merely high enough, so both a lower and a higher number are
  // refused.
  if (manifest.required_runtime_loader_api_version != kSupportedLoaderApiVersion) {
    return make_error("Manifesto de codigo de backend em " + where + " exige loader API " +
                      std::to_string(manifest.required_runtime_loader_api_version) +
                      " e este app suporta " + std::to_string(kSupportedLoaderApiVersion) + ".");
  }
  if (!is_hex_digest(manifest.sha256) || manifest.size_bytes == 0) {
    return make_error("Manifesto de codigo de backend invalido em " + where + ": sha256/size_bytes.");
  }
  // List entries are trimmed before comparing, so " x86_64-unknown-linux-gnu " matches, and one
  // matching entry among others is enough.
  if (!contains_trimmed_value(manifest.targets, kRuntimeTarget)) {
    return make_error("Payload de backend em " + where + " nao suporta o target '" +
                      std::string(kRuntimeTarget) + "'.");
  }
  if (!contains_pytorch_cuda(manifest.required_capabilities)) {
    return make_error("Payload de backend em " + where + " nao exige pytorch_cuda.");
  }
  // A true result means that the manifest asks for a newer application than this one, as
  // 1.0.3-beta.16 does when this is 1.0.3-beta.15. Equal versions pass.
  if (compare_versions(manifest.min_app_version, config::kVersion)) {
    return make_error("Payload de backend exige app " + manifest.min_app_version +
                      " ou superior; esta versao e " + std::string(config::kVersion) + ".");
  }
  return Status::success();
}

Result<BackendCodeManifest> load_signed_code_manifest(std::string_view address,
                                                      std::string_view public_key_text) {
  // Trimming has to come before ".sig" is appended, or a trailing blank would end up in the middle
  // of the signature's address.
  const std::string manifest_address(trim(address));
  Result<std::string> manifest_bytes = fetch_code_manifest(manifest_address);
  if (!manifest_bytes) return std::move(manifest_bytes).take_error();
  Result<std::string> signature_bytes = fetch_code_manifest(manifest_address + ".sig");
  if (!signature_bytes) return std::move(signature_bytes).take_error();
  // The signature covers the bytes as received, so they are verified before any parsing. Content
  // that was not signed never reaches the JSON reader, and even one added newline makes
  // verification fail.
  Status verified = verify_manifest_signature(*manifest_bytes, *signature_bytes, manifest_address,
                                              public_key_text);
  if (!verified) return make_error(verified.error());
  Result<BackendCodeManifest> manifest = read_code_manifest(*manifest_bytes);
  // The reader knows only positions in the text, so the address is added to its message here.
  if (!manifest) {
    return make_error("Manifesto de codigo de backend invalido em " +
                      quoted_text(manifest_address) + ": " + manifest.error());
  }
  Status checked = check_code_manifest(*manifest, manifest_address);
  if (!checked) return make_error(checked.error());
  return manifest;
}

}  // namespace morvane::provisioning
