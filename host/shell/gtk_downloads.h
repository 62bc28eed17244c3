// Downloads that the page starts, in the real window: the user chooses in
// a save dialog where each file goes; an answer that is an HTTP error is
// never written, and the user is told why in a native message.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace morvane::shell {

// `parent` gives the window the dialogs belong to (null once it is gone).
void watch_downloads(WebKitWebContext* context, std::function<GtkWindow*()> parent);

}  // namespace morvane::shell
