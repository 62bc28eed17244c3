// A small embedded file table built in the test: each file compressed with
// Brotli as the build does it, or given as raw stored bytes.
#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "config/embedded_file_table.h"

namespace morvane::test_support {

inline std::vector<std::uint8_t> brotli_compress(const std::string& bytes,
                                                 int quality = BROTLI_DEFAULT_QUALITY) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::vector<std::uint8_t> stream(size);
  BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                        bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                        stream.data());
  stream.resize(size);
  return stream;
}

using Files = std::map<std::string, std::string>;

// A stream as the table stores it, with the decoded size it records.
struct StoredStream {
  std::vector<std::uint8_t> stream;
  std::size_t size = 0;
};

class FileTableFixture {
 public:
  // `files` maps paths to contents; `stored` maps paths to stored streams as
  // they are, for streams that must not decode.
  explicit FileTableFixture(const Files& files, const std::map<std::string, StoredStream>& stored = {}) {
    for (const auto& [path, bytes] : files) streams_[path] = {brotli_compress(bytes), bytes.size()};
    for (const auto& [path, stream] : stored) streams_[path] = stream;
    for (const auto& [path, stored] : streams_) files_.push_back({path, stored.stream, stored.size});
  }
  FileTableFixture(const FileTableFixture&) = delete;

  void set_hashes(std::vector<std::string> scripts,
                  std::map<std::string, std::vector<std::string>> pages) {
    hash_texts_ = std::move(scripts);
    page_texts_ = std::move(pages);
    script_hashes_.assign(hash_texts_.begin(), hash_texts_.end());
    for (const auto& [page, sources] : page_texts_) {
      page_views_.emplace_back(sources.begin(), sources.end());
    }
    page_hashes_.clear();
    std::size_t i = 0;
    for (const auto& entry : page_texts_) page_hashes_.push_back({entry.first, page_views_[i++]});
  }

  config::EmbeddedFileTable table() const { return {files_, script_hashes_, page_hashes_}; }

 private:
  std::map<std::string, StoredStream> streams_;  // sorted, as the table must be
  std::vector<config::EmbeddedFile> files_;
  std::vector<std::string> hash_texts_;
  std::map<std::string, std::vector<std::string>> page_texts_;
  std::vector<std::string_view> script_hashes_;
  std::vector<std::vector<std::string_view>> page_views_;
  std::vector<config::PageHashes> page_hashes_;
};

}  // namespace morvane::test_support
