// The interface's files as the build embeds them: each a raw Brotli stream
// kept in the executable's read-only data, with the hash sources of its
// scripts for the page's security policy.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bytes.h"

namespace morvane::config {

struct EmbeddedFile {
  std::string_view path;  // "/" + the path inside the interface build
  std::span<const std::uint8_t> brotli;
  std::size_t size;  // decoded, as the build measured it
};

struct PageHashes {
  std::string_view page;
  std::span<const std::string_view> sources;
};

// Views of constant data; copying a table copies no file.
struct EmbeddedFileTable {
  std::span<const EmbeddedFile> files;  // sorted by path, byte order
  std::span<const std::string_view> script_hashes;
  std::span<const PageHashes> page_hashes;

  // The decoded bytes of the file at exactly `path`; nothing when absent or
  // when its stream does not decode to exactly its size. Decodes afresh at
  // each call.
  std::optional<shell::Bytes> get(std::string_view path) const;

  // The script hash sources, followed by the page's own list.
  std::vector<std::string_view> hash_sources(std::string_view page) const;
};

}  // namespace morvane::config
