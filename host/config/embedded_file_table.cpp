/*
 * Looks files up by binary search and decodes the match, and gathers the hash sources for a page.
 * The search relies on files being sorted by path in byte order; out of order, present files could
 * be missed.
 */
#include "config/embedded_file_table.h"

#include <algorithm>

#include "config/brotli_stream.h"

namespace morvane::config {

std::optional<shell::Bytes> EmbeddedFileTable::get(std::string_view path) const {
  const auto found = std::lower_bound(
      files.begin(), files.end(), path,
      [](const EmbeddedFile& file, std::string_view wanted) { return file.path < wanted; });
  // lower_bound gives the first path not less than the wanted one, which may be another file: "/b"
  // can land on "/b/c.js".
  if (found == files.end() || found->path != path) return std::nullopt;
  return decode_brotli(found->brotli, found->size);
}

std::vector<std::string_view> EmbeddedFileTable::hash_sources(std::string_view page) const {
  std::vector<std::string_view> sources(script_hashes.begin(), script_hashes.end());
  for (const PageHashes& entry : page_hashes) {
    if (entry.page == page) sources.insert(sources.end(), entry.sources.begin(), entry.sources.end());
  }
  return sources;
}

}  // namespace morvane::config
