// UTF-8 as the host meets it: text from the page, from the clipboard and
// from files, which may hold any bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::text {

struct CodePoint {
  char32_t value;
  std::size_t length;  // in bytes
};

// The code point that `bytes` begins with; nothing when they do not begin
// with a well-formed sequence (overlong forms, surrogates and values past
// U+10FFFF are not).
std::optional<CodePoint> decode_utf8(std::string_view bytes);

bool is_utf8(std::string_view bytes);

// Valid UTF-8 for any bytes: each maximal ill-formed part becomes one
// U+FFFD, as the Unicode standard recommends.
std::string utf8_lossy(std::string_view bytes);

}  // namespace morvane::text
