/*
 * Writes the policy text and adds script sources to a policy already written.
 * `content_security_policy` joins a fixed list of directives; `policy_with_script_sources` parses
 * text back into the same structure, extends it and joins it again. Both directions rely on the
 * same separators, "; " and a single blank, so `parse` and `join` have to change together.
 */
#include "config/security_policy.h"

#include <vector>

#include "config/distribution.h"

namespace morvane::config {

namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Gives at least one part, even for empty text, which lets `parse` take `words.front()` unchecked.
// Two separators in a row give an empty part.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // When nothing more is found, `end - start` is a huge count that `substr` cuts to the rest of
    // the text.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + separator.size();
  }
}

std::vector<Directive> parse(std::string_view policy) {
  std::vector<Directive> directives;
  for (std::string_view text : split(policy, "; ")) {
    const std::vector<std::string_view> words = split(text, " ");
    // The first word is the name and the others are its sources, copied so that the result does
    // not point into `policy`.
    directives.push_back({std::string(words.front()), {words.begin() + 1, words.end()}});
  }
  return directives;
}

std::string join(const std::vector<Directive>& directives) {
  std::string policy;
  for (const Directive& directive : directives) {
    if (!policy.empty()) policy += "; ";
    policy += directive.name;
    for (const std::string& source : directive.sources) policy += " " + source;
  }
  return policy;
}

std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

}  // namespace

std::string content_security_policy() {
  // "[::1]" is no valid source in the webviews we know, so it matches
  // nothing there; it stays for those that accept it.
  const std::vector<std::string> loopback = {"http://127.0.0.1:*", "http://localhost:*",
                                             "http://[::1]:*"};
  return join({
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src", {"'self'", "data:", "blob:", "asset:", "http://asset.localhost"}},
      {"media-src", concat({"'self'", "blob:", "data:"}, loopback)},
      {"connect-src", concat(concat({"'self'"}, loopback),
                             {std::string(kGeminiApiOrigin),
                              "https://" + std::string(kDistributionHost)})},
      {"font-src", {"'self'", "data:"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
  });
}

std::string policy_with_script_sources(std::string_view policy,
                                       std::span<const std::string_view> sources) {
  std::vector<Directive> directives = parse(policy);
  for (Directive& directive : directives) {
    // A policy without "script-src" comes back with nothing added.
    if (directive.name != "script-src") continue;
    directive.sources.insert(directive.sources.end(), sources.begin(), sources.end());
  }
  return join(directives);
}

}  // namespace morvane::config
