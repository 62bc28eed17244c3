// Developer harness: runs one provisioning step and prints, as JSON lines,
// every progress event it sends and then its result ({"ok": ...}) or its
// exact message ({"error": "..."}).
//
//   morvane-provision download SOURCE DEST [--expected-size N] [--timeout-ms N]
//   morvane-provision sha256 FILE
//   morvane-provision extract ARCHIVE DEST
//   morvane-provision copy-tree SOURCE DEST
//   morvane-provision find-executable ROOT
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "provisioning/archive_extraction.h"
#include "provisioning/download_progress.h"
#include "provisioning/install_checks.h"
#include "provisioning/resumable_download.h"
#include "provisioning/sha256_file.h"

namespace {

using namespace morvane;
using namespace morvane::provisioning;
using Json = nlohmann::ordered_json;

class PrintingSink final : public ProgressSink {
 public:
  void send(const RuntimeDownloadProgress& progress) override {
    std::cout << Json{{"event", kDownloadProgressEvent}, {"payload", to_json(progress)}}.dump()
              << std::endl;
  }
};

int finish(const Status& status) {
  if (!status) {
    std::cout << Json{{"error", status.error()}}.dump() << std::endl;
    return 1;
  }
  std::cout << Json{{"ok", nullptr}}.dump() << std::endl;
  return 0;
}

template <class T>
int finish(const Result<T>& result) {
  if (!result) {
    std::cout << Json{{"error", result.error()}}.dump() << std::endl;
    return 1;
  }
  std::cout << Json{{"ok", *result}}.dump() << std::endl;
  return 0;
}

[[noreturn]] void usage() {
  std::cerr << "usage: morvane-provision download SOURCE DEST [--expected-size N] [--timeout-ms N]\n"
               "       morvane-provision sha256 FILE\n"
               "       morvane-provision extract ARCHIVE DEST\n"
               "       morvane-provision copy-tree SOURCE DEST\n"
               "       morvane-provision find-executable ROOT\n";
  std::exit(2);
}

// Positional arguments, and the "--name value" options.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

Arguments read_arguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    const std::string text = argv[i];
    if (text.starts_with("--")) {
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
  const auto needs = [&](std::size_t count) {
    if (at.size() != count) usage();
  };
  if (command == "download") {
    needs(2);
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
    const std::optional<std::filesystem::path> found = find_backend_executable(at[0]);
    std::cout << Json{{"ok", found ? Json(found->string()) : Json(nullptr)}}.dump() << std::endl;
    return 0;
  }
  usage();
}
