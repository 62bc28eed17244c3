/*
 * Turns download progress into JSON and hands it to a sink. The two emit functions fill one record
 * type and differ in the artifact they name, so a receiver can tell a runtime download from a code
 * download. The application sink serializes each record and emits it as the native event,
 * swallowing standard exceptions so that the download goes on.
 */
#include "provisioning/download_progress.h"

#include <exception>

#include "shell/app_handle.h"

namespace morvane::provisioning {

nlohmann::ordered_json to_json(const RuntimeDownloadProgress& progress) {
  nlohmann::ordered_json body;
  body["status"] = progress.status;
  body["downloaded_bytes"] = progress.downloaded_bytes;
  // Both branches are wrapped because the conditional needs one common type. An unknown total
  // stays in the body as null instead of dropping the key.
  body["total_bytes"] = progress.total_bytes ? nlohmann::ordered_json(*progress.total_bytes)
                                             : nlohmann::ordered_json(nullptr);
  body["message"] = progress.message;
  body["source"] = progress.source ? nlohmann::ordered_json(*progress.source)
                                   : nlohmann::ordered_json(nullptr);
  body["artifact"] = progress.artifact;
  return body;
}

void AppProgressSink::send(const RuntimeDownloadProgress& progress) {
  try {
    // The shell's event body is an unordered object; the page reads by key.
    app_.emit(kDownloadProgressEvent, nlohmann::json::parse(to_json(progress).dump()));
  } catch (const std::exception&) {
    // A lost progress event must not end a download.
  }
}

void emit_download_progress(ProgressSink& sink, std::string status, std::uint64_t downloaded,
                            std::optional<std::uint64_t> total, std::string message,
                            std::optional<std::string> source) {
  // The braces fill the record by position, so reordering its fields would silently swap values of
  // the same type.
  sink.send({std::move(status), downloaded, total, std::move(message), std::move(source),
             "runtime"});
}

void emit_code_download_progress(ProgressSink& sink, std::string status,
                                 std::uint64_t downloaded, std::uint64_t total,
                                 std::string message, std::string source) {
  sink.send({std::move(status), downloaded, total, std::move(message), std::move(source),
             "backend_code"});
}

}  // namespace morvane::provisioning
