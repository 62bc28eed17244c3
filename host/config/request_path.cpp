/*
 * Maps request paths to names and names to table keys in two steps that share no state: one cuts,
 * decodes and trims the raw text, the other normalises separators.
 */
#include "config/request_path.h"

#include <algorithm>

#include "text/utf8.h"

namespace morvane::config {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An escape that is not "%" and two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "100%" and "%4" pass through unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

}  // namespace

std::string request_path(std::string_view raw_path) {
  // The cut comes before decoding, so an escaped "%3F" stays part of the name instead of starting
  // a query.
  std::string path = text::utf8_lossy(percent_decode(raw_path.substr(0, raw_path.find_first_of("?#"))));
  if (path.ends_with('/')) path.pop_back();
  if (path.empty()) return "index.html";
  if (path.starts_with('/')) path.erase(0, 1);
  return path;
}

std::string lookup_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    // Without a further separator the component runs to the end, and `start` then passes the size
    // and ends the loop; "a\.\b//c" gives "/a/b/c".
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

}  // namespace morvane::config
