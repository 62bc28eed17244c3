// The page's alert, confirm and prompt, asked in dialogs of the window
// itself: the application's title, the page's message and Portuguese
// buttons, never WebKit's own dialog that names the page's address.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace morvane::shell {

// `window` holds the webview, so it outlives it.
void answer_script_dialogs(WebKitWebView* webview, GtkWindow* window);

}  // namespace morvane::shell
