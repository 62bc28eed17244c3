// The page's file inputs, answered with a file chooser of the window
// itself in Portuguese, keeping the input's accepted types and whether it
// takes several files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace morvane::shell {

// `window` holds the webview, so it outlives it.
void answer_file_requests(WebKitWebView* webview, GtkWindow* window);

}  // namespace morvane::shell
