// The command that reads the text on the clipboard for the page's paste
// actions.
#pragma once

#include <string>

#include "result.h"
#include "shell/shell.h"

namespace morvane::app {

// The clipboard's text as it is, untrimmed, with each part that is not
// UTF-8 replaced by U+FFFD; the empty text when it holds none.
Result<std::string> read_clipboard_text(shell::Clipboard& clipboard);

}  // namespace morvane::app
