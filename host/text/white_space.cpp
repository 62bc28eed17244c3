/*
 * Trims by whole code points, first from the front and then from the back, until one is not white
 * space or the bytes do not decode.
 */
#include "text/white_space.h"

#include <optional>

#include "text/utf8.h"

namespace morvane::text {

namespace {

// The code point that ends `text`, found by stepping back over
// continuation bytes.
std::optional<CodePoint> last_code_point(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text.size() - start < 4) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  auto decoded = decode_utf8(text.substr(start));
  // The sequence must reach the very end: for x followed by a stray 80, the step back finds x,
  // whose length 1 leaves a byte over, so nothing is returned. Empty text gives nothing too.
  if (!decoded || start + decoded->length != text.size()) return std::nullopt;
  return decoded;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  while (auto c = decode_utf8(text)) {
    if (!is_white_space(c->value)) break;
    text.remove_prefix(c->length);
  }
  while (auto c = last_code_point(text)) {
    if (!is_white_space(c->value)) break;
    text.remove_suffix(c->length);
  }
  return text;
}

}  // namespace morvane::text
