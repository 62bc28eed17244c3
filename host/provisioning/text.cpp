#include "provisioning/text.h"

#include "platform/environment.h"

namespace morvane::provisioning {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Length of the UTF-8 sequence whose lead byte this is, or 0.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The character at `offset`, or nothing when no valid sequence starts there.
std::optional<char32_t> decode_at(std::string_view text, std::size_t offset, std::size_t* length) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  const std::size_t n = sequence_length(lead);
  if (n == 0 || offset + n > text.size()) return std::nullopt;
  static constexpr unsigned kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t code = lead & kLeadMask[n];
  for (std::size_t i = 1; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(text[offset + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte & 0x3F);
  }
  if (code < kMinimum[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  *length = n;
  return code;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t offset = 0, length = 0; offset < text.size(); offset += length) {
    if (!decode_at(text, offset, &length)) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  if (!is_valid_utf8(text)) {
    const auto first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
  }
  std::size_t begin = 0;
  std::size_t length = 0;
  while (begin < text.size() && is_white_space(*decode_at(text, begin, &length))) begin += length;
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(*decode_at(text, start, &length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string quoted_path(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
std::string quoted_text(std::string_view text) { return "'" + std::string(text) + "'"; }

std::optional<std::string> read_text_variable(std::string_view name) {
  const std::optional<std::string> value = platform::Environment::get(name);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  const std::string_view trimmed = trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace morvane::provisioning
