/*
 * Chooses the manifest that says which runtime archive belongs to which target, from a remote copy
 * and a local one. Both texts take the same path: parsed into a manifest, then checked field by
 * field with rules that grow with the schema version; the remote one must also pass a transport
 * check. A local manifest is required even when the remote one is good, while a remote failure
 * alone is tolerated. When both are valid, the newer version wins. Failures travel as messages in
 * the Result.
 */
#include "provisioning/runtime_manifest.h"

#include <algorithm>

#include "json/parser.h"
#include "json/record_reader.h"
#include "provisioning/code_manifest.h"
#include "provisioning/distribution_addresses.h"
#include "provisioning/http_request.h"
#include "provisioning/local_file.h"
#include "provisioning/runtime_target.h"
#include "provisioning/safe_paths.h"
#include "provisioning/text.h"
#include "provisioning/version_order.h"
#include "text/utf8.h"

namespace morvane::provisioning {

namespace fs = std::filesystem;

namespace {

// Returns a plain entry without a status: problems with the fields are collected in the reader and
// come out at in.finish. Until then the entry may be incomplete.
BackendRuntimeEntry read_entry(json::Reader& in, const json::Value& value) {
  json::Record record =
      in.record(value, {"url", "sha256", "size_bytes", "capabilities", "code_loader"});
  BackendRuntimeEntry entry;
  entry.url = record.nullable<std::string>("url");
  entry.sha256 = record.nullable<std::string>("sha256");
  entry.size_bytes = record.nullable<std::uint64_t>("size_bytes");
  if (const json::Value* capabilities = record.find("capabilities")) {
    for (const auto& [name, capability] : in.map(*capabilities)) {
      json::Record fields = in.record(*capability, {"required_files"});
      // The index creates the capability even when its list is missing, so validate_entry sees the
      // empty list and can refuse it.
      entry.capabilities[name].required_files =
          fields.optional<std::vector<std::string>>("required_files").value_or(std::vector<std::string>{});
    }
  }
  // Absent and null both leave code_loader unset, which validate_entry accepts below schema 3.
  if (const json::Value* loader = record.find("code_loader"); loader && !loader->is_null()) {
    json::Record fields = in.record(*loader, {"api_version", "required_files"});
    BackendRuntimeCodeLoader code_loader;
    code_loader.api_version = fields.required<std::uint32_t>("api_version");
    code_loader.required_files =
        fields.optional<std::vector<std::string>>("required_files").value_or(std::vector<std::string>{});
    entry.code_loader = std::move(code_loader);
  }
  return entry;
}

Result<BackendRuntimeManifest> read_runtime_manifest(std::string_view text) {
  Result<json::Value> document = json::parse(text);
  if (!document) return std::move(document).take_error();
  json::Reader in;
  json::Record record = in.record(*document, {"schema_version", "version", "runtimes"});
  BackendRuntimeManifest manifest;
  // A manifest without a schema_version counts as schema 1 and so skips the demands made from
  // schema 2 on.
  manifest.schema_version = record.optional<std::uint32_t>("schema_version").value_or(1);
  manifest.version = record.required<std::string>("version");
  for (const auto& [target, entry] : in.map(record.required_value("runtimes"))) {
    manifest.runtimes[target] = read_entry(in, *entry);
  }
  return in.finish(std::move(manifest));
}

// A SHA-256 digest is 32 bytes, hence 64 hex digits, in either case. Spaces are not accepted, so
// callers trim first.
bool is_hex_digest(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// The demands add up: schema 2 asks for a digest, a size and the PyTorch CUDA capability, and
// schema 3 for a code_loader as well. Capabilities that are present are checked in every schema. A
// schema 1 entry with no capabilities passes even without a digest. The first problem found is the
// one returned.
Status validate_entry(const std::string& target, const BackendRuntimeEntry& entry,
                      std::uint32_t schema_version, const std::string& where) {
  const std::string t = quoted_text(target);
  if (schema_version >= 2) {
    // A missing digest and a blank one get the same answer. Only the check uses the trimmed text;
    // the entry keeps the text as written.
    if (!is_hex_digest(trim(entry.sha256.value_or("")))) {
      return make_error("Runtime " + t + " no manifesto " + where +
                        " exige sha256 hexadecimal de 64 caracteres.");
    }
    // Zero is refused like a missing size, because the HTTP download takes an expected size of 0
    // as unknown.
    if (entry.size_bytes.value_or(0) == 0) {
      return make_error("Runtime " + t + " no manifesto " + where +
                        " exige size_bytes maior que zero.");
    }
    if (!entry.capabilities.contains(std::string(kPytorchCudaCapability))) {
      return make_error("Runtime universal " + t + " no manifesto " + where +
                        " nao declara a capacidade obrigatoria '" +
                        std::string(kPytorchCudaCapability) + "'.");
    }
  }
  for (const auto& [name, capability] : entry.capabilities) {
    if (trim(name).empty() || capability.required_files.empty()) {
      return make_error("Capacidade de runtime invalida em " + t + " no manifesto " + where +
                        ": nome e required_files sao obrigatorios.");
    }
    for (const std::string& file : capability.required_files) {
      if (!is_safe_relative_path(file)) {
        return make_error("Arquivo obrigatorio inseguro ou invalido " + quoted_text(file) +
                          " na capacidade " + quoted_text(name) + " do runtime " + t + ".");
      }
    }
  }
  if (schema_version >= 3) {
    if (!entry.code_loader) {
      return make_error("Runtime " + t + " no manifesto " + where + " exige code_loader no schema 3.");
    }
    // Only API version 1 is accepted, and an empty file list is as invalid as a wrong version.
    if (entry.code_loader->api_version != 1 || entry.code_loader->required_files.empty()) {
      return make_error("code_loader invalido no runtime " + t + " do manifesto " + where + ".");
    }
    for (const std::string& file : entry.code_loader->required_files) {
      if (!is_safe_relative_path(file)) {
        return make_error("Arquivo exigido inseguro ou invalido no code_loader do runtime " + t +
                          ": " + quoted_text(file) + ".");
      }
    }
  }
  return Status::success();
}

// https anywhere, http only to this machine.
bool is_trusted_transport(std::string_view url) {
  const std::string text(trim(url));
  return text.starts_with("https://") || (text.starts_with("http://") && is_loopback_url(text));
}

// The runtime is code that the host runs and its manifest is not signed:
// a remote manifest counts only when it, and every archive it names, come
// over a trusted transport.
Status check_remote_transport(const BackendRuntimeManifest& manifest, const std::string& url) {
  if (!is_trusted_transport(url)) {
    return make_error("Manifesto de runtime remoto recusado em " + quoted_text(url) +
                      ": use https (http apenas no endereco local).");
  }
  for (const auto& [target, entry] : manifest.runtimes) {
    // An entry with no address, or a blank one, names no archive and is passed over. One bad
    // address refuses the whole manifest, even if it belongs to a target this machine does not
    // use.
    if (entry.url && !trim(*entry.url).empty() && !is_trusted_transport(*entry.url)) {
      return make_error("Manifesto de runtime remoto recusado em " + quoted_text(url) +
                        ": o runtime " + quoted_text(target) +
                        " aponta para um arquivo fora de https.");
    }
  }
  return Status::success();
}

Result<BackendRuntimeManifest> fetch_remote_manifest(std::chrono::milliseconds timeout) {
  // The variable replaces the default address.
  const std::string url = read_text_variable("MORVANE_BACKEND_RUNTIME_MANIFEST_URL")
                              .value_or(default_runtime_manifest_url());
  // The size limit keeps a huge answer from being read into memory whole.
  const std::optional<HttpGetOutcome> outcome = http_get(url, timeout, kMaxManifestBytes);
  if (!outcome) {
    return make_error(std::string("Falha ao criar cliente HTTP para manifesto de runtime: ") +
                      kClientUnavailable);
  }
  // Tested before the status, which means nothing when the request got no answer.
  if (outcome->send_error) {
    return make_error("Falha ao baixar manifesto de runtime em " + quoted_text(url) + ": " +
                      *outcome->send_error);
  }
  if (outcome->status < 200 || outcome->status > 299) {
    return make_error("Download do manifesto de runtime falhou em " + quoted_text(url) +
                      " (HTTP " + std::to_string(outcome->status) + ").");
  }
  // A read error takes precedence in the message; the UTF-8 text is used only when the body
  // arrived whole but is not valid.
  if (outcome->read_error || !text::is_utf8(outcome->body)) {
    return make_error("Falha ao ler manifesto de runtime em " + quoted_text(url) + ": " +
                      outcome->read_error.value_or("conteudo nao e UTF-8 valido"));
  }
  Result<BackendRuntimeManifest> manifest = validate_runtime_manifest(outcome->body, url);
  if (!manifest) return manifest;
  // The archive addresses are known only after the text has been read, so this check comes last,
  // and nothing is returned before it passes.
  Status transport = check_remote_transport(*manifest, url);
  if (!transport) return make_error(transport.error());
  return manifest;
}

// The path from the variable goes first, but only if it is a regular file; otherwise the packaged
// manifest is tried without an error. A failed resource_dir matters only at that second step. The
// error_code overloads turn file system failures into "not there" instead of exceptions.
std::optional<fs::path> local_manifest_path(const Result<fs::path>& resource_dir) {
  std::error_code error;
  if (std::optional<std::string> named = read_text_variable("MORVANE_BACKEND_RUNTIME_MANIFEST")) {
    if (fs::is_regular_file(*named, error)) return fs::path(*named);
  }
  if (!resource_dir) return std::nullopt;
  const fs::path packaged = *resource_dir / kPackagedRuntimeManifest;
  if (fs::exists(packaged, error)) return packaged;
  return std::nullopt;
}

}  // namespace

// The label serves only the messages. The version is checked trimmed, but the returned manifest
// keeps it as written.
Result<BackendRuntimeManifest> validate_runtime_manifest(std::string_view text,
                                                         std::string_view source_label) {
  const std::string where = quoted_text(source_label);
  Result<BackendRuntimeManifest> read = read_runtime_manifest(text);
  if (!read) {
    return make_error("Manifesto de runtime on-demand invalido em " + where + ": " + read.error());
  }
  const BackendRuntimeManifest& manifest = *read;
  const std::string_view version = trim(manifest.version);
  if (version.empty()) return make_error("Manifesto de runtime on-demand sem versao em " + where + ".");
  // The version has to work as a folder name, so one that is not a single plain name is refused
  // here.
  if (!is_plain_folder_name(version)) {
    return make_error("Manifesto de runtime on-demand invalido em " + where + ": a versao " +
                      quoted_text(version) + " nao e um nome de pasta.");
  }
  if (manifest.runtimes.empty()) {
    return make_error("Manifesto de runtime on-demand sem runtimes em " + where + ".");
  }
  // One invalid runtime refuses the whole manifest, not just its own target.
  for (const auto& [target, entry] : manifest.runtimes) {
    Status valid = validate_entry(target, entry, manifest.schema_version, where);
    if (!valid) return make_error(valid.error());
  }
  return read;
}

Result<BackendRuntimeManifest> load_runtime_manifest(const Result<fs::path>& resource_dir,
                                                     std::chrono::milliseconds remote_timeout) {
  // The remote fetch runs first and its outcome is kept, because the message for a missing local
  // manifest includes the remote error. Every load can therefore wait up to the remote time-out.
  Result<BackendRuntimeManifest> remote = fetch_remote_manifest(remote_timeout);
  const std::optional<fs::path> local_path = local_manifest_path(resource_dir);
  if (!local_path) {
    return make_error(std::string("Runtime on-demand nao configurado: manifesto '") +
                      kPackagedRuntimeManifest + "' nao encontrado no app. Erro remoto: " +
                      (remote ? std::string("manifesto local ausente") : remote.error()));
  }
  Result<std::string> text = read_capped_file(*local_path, kMaxManifestBytes);
  if (text && !text::is_utf8(*text)) text = make_error("conteudo nao e UTF-8 valido");
  if (!text) {
    return make_error("Falha ao ler manifesto de runtime on-demand em " +
                      quoted_path(*local_path) + ": " + text.error());
  }
  Result<BackendRuntimeManifest> local = validate_runtime_manifest(*text, local_path->string());
  // A broken local manifest is an error even if the remote one is good. A failed remote one is
  // dropped silently and the local one is used.
  if (!local || !remote) return local;
  if (compare_versions(local->version, remote->version)) return local;
  if (compare_versions(remote->version, local->version)) return remote;
  // Neither version is ahead of the other, so the higher schema decides: local 3 against remote 2
  // gives the local one, 3 against 3 the remote one.
  return local->schema_version > remote->schema_version ? std::move(local) : std::move(remote);
}

}  // namespace morvane::provisioning
