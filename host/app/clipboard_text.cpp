/*
 * Turns the clipboard's bytes into valid UTF-8, or a failed read into one fixed error.
 */
#include "app/clipboard_text.h"

#include "text/utf8.h"

namespace morvane::app {

Result<std::string> read_clipboard_text(shell::Clipboard& clipboard) {
  auto bytes = clipboard.text();
  if (!bytes) return make_error("Windows bloqueou acesso ao clipboard.");
  return text::utf8_lossy(*bytes);
}

}  // namespace morvane::app
