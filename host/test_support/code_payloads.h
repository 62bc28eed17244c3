// Code payloads as the maker publishes them, made in the test: a signing
// key pair, payload archives holding a "payload-manifest.json", and a
// served folder with the signed code manifest beside its signature.
#pragma once

#include <sodium.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "distribution_server.h"
#include "provisioning/sha256_file.h"
#include "test_support/files.h"
#include "test_support/raw_zip_writer.h"

namespace morvane::test_support {

using OrderedJson = nlohmann::ordered_json;

inline std::string base64(const unsigned char* bytes, std::size_t size) {
  std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

class CodeSigningKey {
 public:
  CodeSigningKey() {
    if (sodium_init() < 0) throw std::runtime_error("sodium");
    crypto_sign_keypair(public_key_, secret_key_);
  }
  // As the build carries it: one line of Base64.
  std::string public_key_text() const { return base64(public_key_, sizeof public_key_) + "\n"; }
  std::string sign(const std::string& bytes) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size(), secret_key_);
    return base64(signature, sizeof signature);
  }

 private:
  unsigned char public_key_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES];
};

// The payload manifest that agrees with a payload of this version.
inline OrderedJson payload_manifest(const std::string& version,
                                    std::vector<std::string> required_files = {"server.py"}) {
  return OrderedJson{{"schema_version", 1},
                     {"version", version},
                     {"required_runtime_loader_api_version", 1},
                     {"entrypoint", "server.py:run_backend_server"},
                     {"required_files", required_files}};
}

// A payload archive: its manifest and "server.py", then any other entries.
inline std::string payload_archive(const OrderedJson& manifest, std::vector<RawZipEntry> more = {}) {
  std::vector<RawZipEntry> entries = {{"payload-manifest.json", manifest.dump(2)},
                                      {"server.py", "def run_backend_server():\n    pass\n"}};
  entries.insert(entries.end(), more.begin(), more.end());
  return RawZipWriter::archive(entries);
}
inline std::string valid_payload_archive(const std::string& version) {
  return payload_archive(payload_manifest(version));
}

// Publishes payloads and the signed code manifest in a folder that a
// distribution server serves: "/payloads/{version}.zip" and
// "/manifests/backend-code-manifest.json" with its ".sig".
class CodePublisher {
 public:
  CodePublisher(std::filesystem::path served_root, const DistributionServer& server, const CodeSigningKey& key)
      : root_(std::move(served_root)), server_(server), key_(key) {}

  std::string manifest_url() const { return server_.url("/manifests/backend-code-manifest.json"); }
  std::string archive_path(const std::string& version) const { return "/payloads/" + version + ".zip"; }
  // How often the archive of `version` was asked for.
  std::size_t archive_requests(const std::string& version) const {
    std::size_t count = 0;
    for (const auto& request : server_.requests()) count += request.path == archive_path(version);
    return count;
  }

  // The signed manifest of this archive; `changes` are merged into it last.
  OrderedJson publish(const std::string& version, const std::string& archive, const OrderedJson& changes = {}) {
    const std::filesystem::path file = root_ / ("payloads/" + version + ".zip");
    write_file(file, archive);
    const std::string digest = provisioning::sha256_file(file).value();
    OrderedJson manifest{{"schema_version", 1},
                         {"version", version},
                         {"min_app_version", "1.0.0"},
                         {"required_runtime_loader_api_version", 1},
                         {"targets", {"x86_64-unknown-linux-gnu"}},
                         {"required_capabilities", {"pytorch_cuda"}},
                         {"url", server_.url(archive_path(version))},
                         {"sha256", digest},
                         {"size_bytes", archive.size()}};
    if (changes.is_object()) manifest.update(changes);
    publish_manifest(manifest.dump(2));
    return manifest;
  }

  void publish_manifest(const std::string& bytes) {
    write_file(root_ / "manifests/backend-code-manifest.json", bytes);
    write_file(root_ / "manifests/backend-code-manifest.json.sig", key_.sign(bytes));
  }

  // The manifest can no longer be fetched.
  void withdraw() {
    std::filesystem::remove(root_ / "manifests/backend-code-manifest.json");
    std::filesystem::remove(root_ / "manifests/backend-code-manifest.json.sig");
  }

 private:
  std::filesystem::path root_;
  const DistributionServer& server_;
  const CodeSigningKey& key_;
};

}  // namespace morvane::test_support
