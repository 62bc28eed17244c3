/*
 * Moves the task to the heap and attaches it as an idle source, which runs it once and then
 * deletes it.
 */
#include "shell/gtk_main_loop.h"

#include <glib.h>

namespace morvane::shell {

void on_main_loop(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace morvane::shell
