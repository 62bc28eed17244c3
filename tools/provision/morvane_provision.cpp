// Developer harness: runs one provisioning step and prints, as JSON lines,
// every progress event it sends and then its result ({"ok": ...}) or its
// exact message ({"error": "..."}).
//
//   morvane-provision download SOURCE DEST [--expected-size N] [--timeout-ms N]
//   morvane-provision sha256 FILE
//   morvane-provision extract ARCHIVE DEST
//   morvane-provision copy-tree SOURCE DEST
//   morvane-provision find-executable ROOT
//   morvane-provision check-runtime-files ROOT MANIFEST_FILE
//   morvane-provision validate-runtime-manifest FILE
//   morvane-provision runtime-manifest [--resource-dir DIR]
//   morvane-provision code-manifest [ADDRESS] [--public-key-file FILE]
//   morvane-provision compare-versions A B
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/folders.h"
#include "provisioning/archive_extraction.h"
#include "provisioning/code_manifest.h"
#include "provisioning/code_public_key.h"
#include "provisioning/local_file.h"
#include "provisioning/runtime_manifest.h"
#include "provisioning/runtime_target.h"
#include "provisioning/version_order.h"
#include "provisioning/download_progress.h"
#include "provisioning/install_checks.h"
#include "provisioning/resumable_download.h"
#include "provisioning/sha256_file.h"

namespace {

using namespace morvane;
using namespace morvane::provisioning;
using Json = nlohmann::ordered_json;

// Each event line is flushed by std::endl as it is sent, so a reader on a pipe sees the progress
// while the download still runs, ahead of the result line that finish prints.
class PrintingSink final : public ProgressSink {
 public:
  void send(const RuntimeDownloadProgress& progress) override {
    std::cout << Json{{"event", kDownloadProgressEvent}, {"payload", to_json(progress)}}.dump()
              << std::endl;
  }
};

// Absent optional fields come out as explicit nulls, so every target shows the same five keys. The
// JSON type keeps insertion order: the keys print in the order written here.
Json to_json(const BackendRuntimeManifest& manifest) {
  // An object from the start: a manifest without runtimes prints {} and not null.
  Json runtimes = Json::object();
  for (const auto& [target, entry] : manifest.runtimes) {
    Json capabilities = Json::object();
    for (const auto& [name, capability] : entry.capabilities) {
      // A braced list of pairs that each begin with a string becomes an object, here
      // {"required_files": [...]}.
      capabilities[name] = {{"required_files", capability.required_files}};
    }
    runtimes[target] = {
        {"url", entry.url ? Json(*entry.url) : Json(nullptr)},
        {"sha256", entry.sha256 ? Json(*entry.sha256) : Json(nullptr)},
        {"size_bytes", entry.size_bytes ? Json(*entry.size_bytes) : Json(nullptr)},
        {"capabilities", capabilities},
        {"code_loader", entry.code_loader ? Json{{"api_version", entry.code_loader->api_version},
                                                 {"required_files", entry.code_loader->required_files}}
                                          : Json(nullptr)}};
  }
  return {{"schema_version", manifest.schema_version},
          {"version", manifest.version},
          {"runtimes", runtimes}};
}

Json to_json(const BackendCodeManifest& manifest) {
  return {{"schema_version", manifest.schema_version},
          {"version", manifest.version},
          {"min_app_version", manifest.min_app_version},
          {"required_runtime_loader_api_version", manifest.required_runtime_loader_api_version},
          {"targets", manifest.targets},
          {"required_capabilities", manifest.required_capabilities},
          {"url", manifest.url},
          {"sha256", manifest.sha256},
          {"size_bytes", manifest.size_bytes}};
}

// Lets finish treat a text result like a manifest, through the same to_json call.
Json to_json(const std::string& text) { return text; }

// For steps that yield no value: success prints {"ok": null}. The returned number becomes the exit
// status, 0 or 1, and always agrees with the printed line.
int finish(const Status& status) {
  if (!status) {
    std::cout << Json{{"error", status.error()}}.dump() << std::endl;
    return 1;
  }
  std::cout << Json{{"ok", nullptr}}.dump() << std::endl;
  return 0;
}

// The to_json overloads must stay above this template. They sit in the unnamed namespace, which
// argument-dependent lookup does not search for strings or manifests, so only those already
// declared at this point are found.
template <class T>
int finish(const Result<T>& result) {
  if (!result) {
    std::cout << Json{{"error", result.error()}}.dump() << std::endl;
    return 1;
  }
  std::cout << Json{{"ok", to_json(*result)}}.dump() << std::endl;
  return 0;
}

// Goes to standard error, so standard output carries nothing but JSON lines. Status 2 tells a
// wrong call from a failed step, which gives 1. Callers rely on it not returning.
[[noreturn]] void usage() {
  std::cerr << "usage: morvane-provision download SOURCE DEST [--expected-size N] [--timeout-ms N]\n"
               "       morvane-provision sha256 FILE\n"
               "       morvane-provision extract ARCHIVE DEST\n"
               "       morvane-provision copy-tree SOURCE DEST\n"
               "       morvane-provision find-executable ROOT\n"
               "       morvane-provision check-runtime-files ROOT MANIFEST_FILE\n"
               "       morvane-provision validate-runtime-manifest FILE\n"
               "       morvane-provision runtime-manifest [--resource-dir DIR]\n"
               "       morvane-provision code-manifest [ADDRESS] [--public-key-file FILE]\n"
               "       morvane-provision compare-versions A B\n";
  std::exit(2);
}

// Positional arguments, and the "--name value" options.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

// Starts at 2, past the program's name and the command. `download a b --timeout-ms 500` gives the
// positional a and b, and the option "timeout-ms" with "500". An option takes the next word
// whatever it looks like, and a repeated one keeps its last value.
Arguments read_arguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    const std::string text = argv[i];
    if (text.starts_with("--")) {
      // An option at the very end has no value: reading on would build a string from the null
      // pointer that closes argv.
      if (i + 1 >= argc) usage();
      arguments.options[text.substr(2)] = argv[++i];
    } else {
      arguments.positional.push_back(text);
    }
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage();
  const std::string command = argv[1];
  const Arguments arguments = read_arguments(argc, argv);
  const auto& at = arguments.positional;
  // Must run before a branch indexes the positional arguments, since a wrong count ends the
  // process here.
  const auto needs = [&](std::size_t count) {
    if (at.size() != count) usage();
  };
  if (command == "download") {
    needs(2);
    // Stays empty without the option, which tells the download that no size was given, unlike a
    // size of 0.
    std::optional<std::uint64_t> expected;
    DownloadTimings timings;
    if (auto it = arguments.options.find("expected-size"); it != arguments.options.end()) {
      expected = std::stoull(it->second);
    }
    if (auto it = arguments.options.find("timeout-ms"); it != arguments.options.end()) {
      timings.request_timeout = std::chrono::milliseconds(std::stoll(it->second));
    }
    PrintingSink sink;
    return finish(download_with_resume(sink, at[0], at[1], expected, timings));
  }
  if (command == "sha256") {
    needs(1);
    return finish(sha256_file(at[0]));
  }
  if (command == "extract") {
    needs(2);
    return finish(extract_zip_archive(at[0], at[1]));
  }
  if (command == "copy-tree") {
    needs(2);
    return finish(copy_directory_tree(at[0], at[1]));
  }
  if (command == "find-executable") {
    needs(1);
    // Finding nothing is an answer, not an error: it prints {"ok": null} and exits with 0.
    const std::optional<std::filesystem::path> found = find_backend_executable(at[0]);
    std::cout << Json{{"ok", found ? Json(found->string()) : Json(nullptr)}}.dump() << std::endl;
    return 0;
  }
  if (command == "check-runtime-files" || command == "validate-runtime-manifest") {
    // The manifest is the last argument of both commands. This line comes before the count is
    // checked, so it guards against back() on an empty list.
    const std::string file = at.empty() ? "" : at.back();
    needs(command == "check-runtime-files" ? 2 : 1);
    Result<std::string> text = read_capped_file(file, kMaxManifestBytes);
    if (!text) return finish(Status(make_error(text.error())));
    Result<BackendRuntimeManifest> manifest = validate_runtime_manifest(*text, file);
    // Validation alone ends here, with the manifest or its error; the file check ends here only
    // when the manifest is invalid.
    if (command == "validate-runtime-manifest" || !manifest) return finish(manifest);
    // Only the entry for this build's target is checked against ROOT; a manifest without one is an
    // error, so it cannot pass as complete.
    const auto entry = manifest->runtimes.find(std::string(kRuntimeTarget));
    if (entry == manifest->runtimes.end()) return finish(Status(make_error("sem entrada para o target")));
    return finish(check_runtime_files(at[0], entry->second));
  }
  if (command == "runtime-manifest") {
    needs(0);
    const auto dir = arguments.options.find("resource-dir");
    // A given directory is wrapped in a Result so that both arms of the conditional have one type.
    return finish(load_runtime_manifest(dir != arguments.options.end()
                                            ? Result<std::filesystem::path>(dir->second)
                                            : platform::resource_dir()));
  }
  if (command == "code-manifest") {
    // The address is optional, so needs, which wants an exact count, does not fit.
    if (at.size() > 1) usage();
    std::string key(built_in_code_public_key());
    if (auto it = arguments.options.find("public-key-file"); it != arguments.options.end()) {
      Result<std::string> text = read_capped_file(it->second, 4096);
      if (!text) return finish(Status(make_error(text.error())));
      // The file's text replaces the built-in key whole and is passed on as read, line breaks
      // included.
      key = *text;
    }
    return finish(load_signed_code_manifest(at.empty() ? code_manifest_address() : at[0], key));
  }
  if (command == "compare-versions") {
    needs(2);
    // Exits with 0 whichever way the comparison falls: the caller has to read the line, not the
    // status.
    std::cout << Json{{"ok", compare_versions(at[0], at[1])}}.dump() << std::endl;
    return 0;
  }
  usage();
}
