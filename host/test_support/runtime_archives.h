// Backend runtimes as the distribution server offers them, made in the
// test: a ZIP archive with the backend executable, its "_internal" folder
// and the files its capabilities require, and the runtime manifest that
// describes it, given to the host as its local manifest.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "distribution_server.h"
#include "platform/environment.h"
#include "provisioning/sha256_file.h"
#include "test_support/files.h"
#include "test_support/raw_zip_writer.h"

namespace morvane::test_support {

inline constexpr const char* kRuntimeExecutable = "morvane-backend-x86_64-unknown-linux-gnu";

// Entries of a complete runtime below `prefix` ("" or "folder/"): the
// executable with these bytes, "_internal" and the capability's file.
inline std::vector<RawZipEntry> runtime_entries(const std::string& executable_bytes, const std::string& prefix = "") {
  return {{prefix + kRuntimeExecutable, executable_bytes},
          {prefix + "_internal/", ""},
          {prefix + "_internal/torch/cuda.so", "cuda"},
          {prefix + "_internal/loader/loader.py", "loader"}};
}

// Publishes runtime archives in a served folder ("/runtime/{name}") and
// writes the local manifest that the host reads through
// MORVANE_BACKEND_RUNTIME_MANIFEST; the remote manifest's address answers
// 404, so the local one is used.
class RuntimePublisher {
 public:
  RuntimePublisher(std::filesystem::path served_root, std::filesystem::path manifest_file,
                   const DistributionServer& server)
      : root_(std::move(served_root)), manifest_file_(std::move(manifest_file)), server_(server) {
    platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_MANIFEST", manifest_file_.string());
    platform::Environment::set_overlay("MORVANE_BACKEND_RUNTIME_MANIFEST_URL", remote_manifest_url());
  }

  std::string remote_manifest_url() const { return server_.url("/manifests/backend-runtime-manifest.json"); }
  std::string archive_url(const std::string& name) const { return server_.url("/runtime/" + name); }

  // The schema-3 entry of this archive for this build's target; `changes`
  // are merged into the entry, `document_changes` into the manifest.
  nlohmann::json publish(const std::string& version, const std::vector<RawZipEntry>& entries,
                         const nlohmann::json& changes = {}, const nlohmann::json& document_changes = {}) {
    const std::string name = "runtime-" + version + ".zip";
    const std::filesystem::path archive = root_ / "runtime" / name;
    std::filesystem::create_directories(archive.parent_path());
    RawZipWriter::write(archive, entries);
    const std::string digest = provisioning::sha256_file(archive).value();
    nlohmann::json entry{
        {"url", archive_url(name)},
        {"sha256", digest},
        {"size_bytes", std::filesystem::file_size(archive)},
        {"capabilities", {{"pytorch_cuda", {{"required_files", {"_internal/torch/cuda.so"}}}},
                          {"espeak", {{"required_files", {"_internal/torch/cuda.so"}}}}}},
        {"code_loader", {{"api_version", 1}, {"required_files", {"_internal/loader/loader.py"}}}}};
    if (changes.is_object()) entry.merge_patch(changes);
    nlohmann::json manifest{{"schema_version", 3},
                            {"version", version},
                            {"runtimes", {{"x86_64-unknown-linux-gnu", entry}}}};
    if (document_changes.is_object()) manifest.merge_patch(document_changes);
    write_file(manifest_file_, manifest.dump(2));
    return manifest;
  }

 private:
  std::filesystem::path root_;
  std::filesystem::path manifest_file_;
  const DistributionServer& server_;
};

}  // namespace morvane::test_support
