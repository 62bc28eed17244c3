/*
 * Turns a BackendCodeCacheRecord into JSON, puts it on disk in two stages and reads it back.
 * stage_payload_state serializes the record and hands the bytes to write_synced, then
 * commit_payload_state renames the result and flushes the folder; write_payload_state is the two
 * in a row. Nothing is shared between calls except the files themselves, so a commit depends on
 * the temporary file its stage left behind. Failures travel up as Result or Status, each layer
 * putting its own Portuguese prefix before the cause.
 */
#include "provisioning/payload_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "json/parser.h"
#include "json/record_reader.h"
#include "platform/unique_fd.h"
#include "provisioning/local_file.h"
#include "provisioning/safe_paths.h"
#include "provisioning/text.h"

namespace morvane::provisioning {

namespace {

namespace fs = std::filesystem;

// Far above any record; keeps a stray large file from being read whole.
constexpr std::size_t kMaxStateFile = 1024 * 1024;

// nlohmann's texts start with a "[json.exception...]" tag meant for logs.
std::string json_error_text(const nlohmann::json::exception& error) {
  // A view into the exception's own text, so the result is copied into a string before returning.
  // "[json.exception.type_error.316] invalid UTF-8 byte" becomes "invalid UTF-8 byte"; a tag
  // without a closing "] " is left as it is.
  std::string_view text = error.what();
  if (text.starts_with("[")) {
    const auto close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  return std::string(text);
}

// Truncates whatever an interrupted write left under this name, so old bytes never trail the new
// ones. Success means the content has been through fsync, which the later rename relies on.
Status write_synced(const fs::path& path, const std::string& bytes) {
  platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!file) return make_error(std::strerror(errno));
  for (std::size_t written = 0; written < bytes.size();) {
    const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return make_error(std::strerror(errno));
    // A write may take fewer bytes than asked: with 300 bytes and a first count of 200, the next
    // round starts at offset 200 and asks for 100.
    written += static_cast<std::size_t>(count);
  }
  if (::fsync(file.get()) != 0) return make_error(std::strerror(errno));
  return Status::success();
}

// Makes the rename itself durable.
void sync_folder(const fs::path& folder) {
  // Best effort: the rename has already taken effect by now, so a failure here is not reported.
  platform::UniqueFd handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle) ::fsync(handle.get());
}

}  // namespace

Result<fs::path> backend_code_cache_dir(const Result<fs::path>& app_data_dir) {
  if (!app_data_dir) return make_error("Falha ao localizar cache do codigo do backend: " + app_data_dir.error());
  return *app_data_dir / "runtime" / "backend-code";
}

bool is_code_version_folder_name(std::string_view version) {
  for (std::string_view entry : {"downloads", "rejected", "active.json", "highest.json"}) {
    if (version == entry) return false;
  }
  // The suffix tests cover names the list above cannot spell out, such as "active.tmp" or
  // "1.2.0-extracting".
  return is_plain_folder_name(version) && !version.ends_with(".tmp") && !version.ends_with("-extracting");
}

std::optional<fs::path> payload_state_file(const fs::path& folder, std::string_view version) {
  // A slash would lead out of the folder, and an absolute name would even replace it in the join
  // below. A NUL would cut the name short once it reaches the system as a C string.
  if (version.empty() || version == "." || version == ".." || version.find('/') != std::string_view::npos ||
      version.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // Appended rather than set with replace_extension, which would turn "1.0.3" into "1.0.json".
  return folder / (std::string(version) + ".json");
}

Result<std::string> serialize_payload_state(const BackendCodeCacheRecord& record) {
  // ordered_json keeps insertion order, so the assignments below fix the key order in the file;
  // the plain json type would sort the keys.
  nlohmann::ordered_json document;
  document["version"] = record.version;
  document["schema_version"] = record.schema_version;
  document["required_runtime_loader_api_version"] = record.required_runtime_loader_api_version;
  document["target"] = record.target;
  document["required_capabilities"] = record.required_capabilities;
  document["sha256"] = record.sha256;
  document["source"] = record.source;
  // dump throws when a string is not valid UTF-8.
  try {
    return document.dump(2);
  } catch (const nlohmann::json::exception& error) {
    return make_error("Falha ao serializar estado do payload: " + json_error_text(error));
  }
}

Result<StagedPayloadState> stage_payload_state(const fs::path& target, const BackendCodeCacheRecord& record) {
  const fs::path folder = target.parent_path();
  // A bare "active.json" has an empty parent and is refused, as is a path ending in a slash.
  if (folder.empty() || !target.has_filename()) return make_error("Caminho de estado do payload invalido.");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    return make_error("Falha ao criar cache de payload " + quoted_path(folder) + ": " + error.message());
  }
  // Serialized before any file is opened, so a record that cannot be written leaves no temporary
  // file.
  auto text = serialize_payload_state(record);
  if (!text) return std::move(text).take_error();
  // Only the last extension is swapped: "1.0.3-beta.15.json" gives "1.0.3-beta.15.tmp". Staying in
  // the target's folder keeps the rename within one directory.
  StagedPayloadState staged{target, fs::path(target).replace_extension("tmp")};
  Status written = write_synced(staged.temporary, *text);
  if (!written) return make_error("Falha ao gravar estado temporario do payload: " + written.error());
  return staged;
}

Status commit_payload_state(const StagedPayloadState& staged) {
  if (::rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
    return make_error(std::string("Falha ao ativar estado do payload: ") + std::strerror(errno));
  }
  sync_folder(staged.target.parent_path());
  return Status::success();
}

Status write_payload_state(const fs::path& target, const BackendCodeCacheRecord& record) {
  auto staged = stage_payload_state(target, record);
  if (!staged) return std::move(staged).take_error();
  return commit_payload_state(*staged);
}

Result<BackendCodeCacheRecord> read_payload_state(const fs::path& file) {
  auto text = read_capped_file(file, kMaxStateFile);
  if (!text) return make_error("Falha ao ler estado do payload de backend " + quoted_path(file) + ": " + text.error());
  const auto invalid = [&](const std::string& cause) {
    return make_error("Estado do payload de backend invalido " + quoted_path(file) + ": " + cause);
  };
  auto document = json::parse(*text);
  if (!document) return invalid(document.error());
  // The fields are taken without a check in between; finish gives the verdict, so the record must
  // not be used before it.
  json::Reader in;
  json::Record fields = in.record(*document, {"version", "schema_version", "required_runtime_loader_api_version",
                                              "target", "required_capabilities", "sha256", "source"});
  BackendCodeCacheRecord record;
  record.version = fields.required<std::string>("version");
  record.schema_version = fields.required<std::uint32_t>("schema_version");
  record.required_runtime_loader_api_version = fields.required<std::uint32_t>("required_runtime_loader_api_version");
  record.target = fields.required<std::string>("target");
  record.required_capabilities = fields.required<std::vector<std::string>>("required_capabilities");
  record.sha256 = fields.required<std::string>("sha256");
  record.source = fields.required<std::string>("source");
  auto read = in.finish(std::move(record));
  if (!read) return invalid(read.error());
  return read;
}

}  // namespace morvane::provisioning
