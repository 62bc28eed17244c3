#include "app/external_url.h"

#include <optional>

#include "app/blocking_pool.h"
#include "platform/link_opener.h"
#include "text/utf8.h"

namespace morvane::app {

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The code point that ends `text`, found by stepping back over
// continuation bytes.
std::optional<text::CodePoint> last_code_point(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text.size() - start < 4) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
  }
  auto decoded = text::decode_utf8(text.substr(start));
  if (!decoded || start + decoded->length != text.size()) return std::nullopt;
  return decoded;
}

std::string_view trim_white_space(std::string_view text) {
  while (auto c = text::decode_utf8(text)) {
    if (!is_white_space(c->value)) break;
    text.remove_prefix(c->length);
  }
  while (auto c = last_code_point(text)) {
    if (!is_white_space(c->value)) break;
    text.remove_suffix(c->length);
  }
  return text;
}

// Bytes that are not UTF-8 count as control characters: they cannot be
// shown, so they have no place in a link.
bool holds_control_character(std::string_view text) {
  while (!text.empty()) {
    auto c = text::decode_utf8(text);
    if (!c || is_control(c->value)) return true;
    text.remove_prefix(c->length);
  }
  return false;
}

}  // namespace

Result<std::string> accepted_external_url(std::string_view url) {
  const std::string_view trimmed = trim_white_space(url);
  if (!trimmed.starts_with("https://") && !trimmed.starts_with("http://")) {
    return make_error("URL externa invalida para download.");
  }
  if (holds_control_character(trimmed)) {
    return make_error("URL externa contem caracteres invalidos.");
  }
  return std::string(trimmed);
}

void open_external_url(const std::string& url, std::function<void(Status)> done) {
  auto accepted = accepted_external_url(url);
  if (!accepted) {
    done(std::move(accepted).take_error());
    return;
  }
  run_blocking([url = std::move(*accepted), done = std::move(done)] {
    auto exit = platform::run_link_opener(platform::kLinkOpener, url);
    if (!exit) {
      done(make_error("Falha ao abrir navegador padrao: " + exit.error()));
    } else if (*exit != 0) {
      done(make_error("Windows nao conseguiu abrir o link no navegador padrao."));
    } else {
      done(Status::success());
    }
  });
}

}  // namespace morvane::app
