/*
 * Turns a raw request path into a table lookup, trying several forms of the name until one
 * decodes, then labels the result and, for pages, adds the policy header. The object holds the
 * table's views and the policy text, and serve() changes neither, so an answer does not depend on
 * earlier requests.
 */
#include "config/embedded_asset_source.h"

#include <optional>

#include "config/content_type.h"
#include "config/request_path.h"
#include "config/security_policy.h"
#include "text/utf8.h"

namespace morvane::config {

namespace {

constexpr std::string_view kPage = "/index.html";

struct Found {
  std::string path;
  shell::Bytes bytes;
};

// A stream that does not decode counts as absent, so the next form is tried.
Found find_file(const EmbeddedFileTable& table, const std::string& path) {
  for (const std::string& candidate :
       {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string(kPage)}) {
    std::string key = lookup_key(candidate);
    if (std::optional<shell::Bytes> bytes = table.get(key)) return {std::move(key), std::move(*bytes)};
  }
  // Reached when the page itself does not decode either: the body is empty, but the path still
  // ends in ".html", so the policy is sent.
  return {std::string(kPage), {}};
}

}  // namespace

EmbeddedAssetSource::EmbeddedAssetSource(EmbeddedFileTable table, std::string policy)
    : table_(table), policy_(std::move(policy)) {}

shell::AssetResponse EmbeddedAssetSource::serve(std::string_view raw_path) const {
  Found found = find_file(table_, request_path(raw_path));
  shell::AssetResponse response;
  response.content_type = content_type(found.path, found.bytes);
  if (found.path.ends_with(".html")) {
    // Pages are read as UTF-8; only one that is not gets copied.
    if (!text::is_utf8(found.bytes)) found.bytes = shell::Bytes(text::utf8_lossy(found.bytes));
    // Goes by the path that was found: a request for "/docs" takes the hash sources of
    // "/docs.html".
    const std::vector<std::string_view> sources = table_.hash_sources(found.path);
    response.headers.emplace_back("Content-Security-Policy",
                                  policy_with_script_sources(policy_, sources));
  }
  response.body = std::move(found.bytes);
  return response;
}

}  // namespace morvane::config
