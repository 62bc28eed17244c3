#include "text/utf8.h"

namespace morvane::text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The range the second byte of a sequence must fall in, which rules out
// overlong forms, surrogates and values past U+10FFFF.
bool second_byte_allowed(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return is_continuation(second);
  }
}

struct Lead {
  std::size_t length;  // 0: never starts a sequence
  char32_t bits;
};

Lead read_lead(unsigned char byte) {
  if (byte < 0x80) return {1, byte};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, byte & 0x1Fu};
  if (byte >= 0xE0 && byte <= 0xEF) return {3, byte & 0x0Fu};
  if (byte >= 0xF0 && byte <= 0xF4) return {4, byte & 0x07u};
  return {0, 0};
}

// How many bytes at the start of `bytes` form a well-formed sequence or
// the longest ill-formed prefix of one (at least one byte), and whether it
// is well-formed.
std::pair<std::size_t, bool> scan(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const Lead info = read_lead(lead);
  if (info.length == 0) return {1, false};
  for (std::size_t i = 1; i < info.length; ++i) {
    if (i >= bytes.size()) return {i, false};
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool allowed = i == 1 ? second_byte_allowed(lead, byte) : is_continuation(byte);
    if (!allowed) return {i, false};
  }
  return {info.length, true};
}

}  // namespace

std::optional<CodePoint> decode_utf8(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto [length, valid] = scan(bytes);
  if (!valid) return std::nullopt;
  char32_t value = read_lead(static_cast<unsigned char>(bytes[0])).bits;
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
  }
  return CodePoint{value, length};
}

bool is_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto [length, valid] = scan(bytes);
    if (!valid) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto [length, valid] = scan(bytes);
    if (valid) {
      text.append(bytes.substr(0, length));
    } else {
      text.append(kReplacement);
    }
    bytes.remove_prefix(length);
  }
  return text;
}

}  // namespace morvane::text
