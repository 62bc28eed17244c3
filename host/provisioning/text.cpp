#include "provisioning/text.h"

#include "platform/environment.h"
#include "text/utf8.h"

namespace morvane::provisioning {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The character at `offset` of valid UTF-8 text.
char32_t code_point_at(std::string_view text, std::size_t offset, std::size_t* length) {
  const auto decoded = text::decode_utf8(text.substr(offset));
  *length = decoded->length;
  return decoded->value;
}

}  // namespace

std::string_view trim(std::string_view text) {
  if (!text::is_utf8(text)) {
    const auto first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
  }
  std::size_t begin = 0;
  std::size_t length = 0;
  while (begin < text.size() && is_white_space(code_point_at(text, begin, &length))) begin += length;
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(code_point_at(text, start, &length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string quoted_path(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
std::string quoted_text(std::string_view text) { return "'" + std::string(text) + "'"; }

std::optional<std::string> read_text_variable(std::string_view name) {
  const std::optional<std::string> value = platform::Environment::get(name);
  if (!value || !text::is_utf8(*value)) return std::nullopt;
  const std::string_view trimmed = trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace morvane::provisioning
