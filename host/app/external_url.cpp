/*
 * Checks a link, then passes it to the platform's opener. A refused link is reported on the
 * caller's thread before anything starts. An accepted one is opened on a thread of its own, which
 * waits for the exit code and reports from there.
 */
#include "app/external_url.h"

#include <optional>

#include "app/blocking_pool.h"
#include "platform/link_opener.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace morvane::app {

namespace {

// Includes U+0085, which trimming removes at either end of a link but which is refused inside it.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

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
  const std::string_view trimmed = text::trim_white_space(url);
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
