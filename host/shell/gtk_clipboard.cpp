// The clipboard through GTK, in process: an outside tool run from the main
// thread would wait forever when our own page owns the clipboard, since
// the page could only answer once the main thread is free again.
#include <gtk/gtk.h>

#include "shell/shell.h"

namespace morvane::shell {

namespace {

class GtkClipboardText final : public Clipboard {
 public:
  std::optional<std::string> text() override {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    GdkAtom* targets = nullptr;
    gint count = 0;
    if (!gtk_clipboard_wait_for_targets(clipboard, &targets, &count)) return std::string();
    const bool offers_text = gtk_targets_include_text(targets, count);
    const GdkAtom utf8 = gdk_atom_intern_static_string("UTF8_STRING");
    bool offers_utf8 = false;
    for (gint i = 0; i < count; ++i) offers_utf8 = offers_utf8 || targets[i] == utf8;
    g_free(targets);
    if (!offers_text) return std::string();
    // UTF8_STRING is fetched as raw bytes: GTK's own conversion drops text
    // that is not valid UTF-8 altogether.
    return offers_utf8 ? raw_text(clipboard, utf8) : converted_text(clipboard);
  }

 private:
  static std::optional<std::string> raw_text(GtkClipboard* clipboard, GdkAtom target) {
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, target);
    if (data == nullptr) return std::nullopt;
    const gint length = gtk_selection_data_get_length(data);
    std::optional<std::string> text;
    if (length >= 0) {
      text.emplace(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                   static_cast<std::size_t>(length));
    }
    gtk_selection_data_free(data);
    return text;
  }

  static std::optional<std::string> converted_text(GtkClipboard* clipboard) {
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    g_free(text);
    return copy;
  }
};

}  // namespace

std::shared_ptr<Clipboard> desktop_clipboard() { return std::make_shared<GtkClipboardText>(); }

}  // namespace morvane::shell
