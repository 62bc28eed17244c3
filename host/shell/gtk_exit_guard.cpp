#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "shell/exit_guard.h"

namespace morvane::shell {

namespace {

std::function<void()>* g_last_step = nullptr;

void take_last_step() {
  if (g_last_step != nullptr) (*g_last_step)();
}

// Xlib ends the process itself if this returns, as GDK's own handler
// would; `_exit`, since the toolkit's state can no longer be torn down.
int on_display_lost(Display*) {
  std::fprintf(stderr, "morvane: the connection to the display was lost\n");
  take_last_step();
  _exit(1);
}

// GLib aborts once a fatal message is written (a protocol error of the
// display, a lost Wayland compositor): the message, the last step, then
// the same abort.
GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if ((level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) == 0) return g_log_writer_default(level, fields, count, nullptr);
  gchar* text = g_log_writer_format_fields(level, fields, count, FALSE);
  std::fprintf(stderr, "%s\n", text);
  g_free(text);
  take_last_step();
  std::abort();
}

[[noreturn]] void on_terminate() {
  take_last_step();
  std::abort();
}

}  // namespace

void guard_abnormal_exits(std::function<void()> last_step) {
  g_last_step = new std::function<void()>(std::move(last_step));
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) XSetIOErrorHandler(&on_display_lost);
  g_log_set_writer_func(&write_log, nullptr, nullptr);
  std::set_terminate(&on_terminate);
}

}  // namespace morvane::shell
