#include "shell/gtk_script_dialogs.h"

#include <gtk/gtk.h>

#include <memory>

namespace morvane::shell {

namespace {

// One open dialog. The page waits until the request is closed, which
// happens when the dialog goes, answered or not.
struct Asked {
  WebKitScriptDialog* request;  // a reference of its own
  GtkWidget* entry;             // the prompt's text field, else null
};

void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
  const auto* asked = static_cast<Asked*>(data);
  const bool accepted = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(asked->request)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(asked->request, accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Unanswered, the page's prompt gets null.
      if (accepted) webkit_script_dialog_prompt_set_text(asked->request, gtk_entry_get_text(GTK_ENTRY(asked->entry)));
      break;
    default:
      break;
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Runs when the dialog is destroyed, by an answer or with its window.
void release_dialog(gpointer data, GClosure*) {
  std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
  webkit_script_dialog_close(asked->request);
  webkit_script_dialog_unref(asked->request);
}

GtkWidget* prompt_entry(GtkWidget* dialog, const char* default_text) {
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), default_text != nullptr ? default_text : "");
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry);
  gtk_widget_show(entry);
  return entry;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* request, gpointer window) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
  // The interface never asks before leaving its page.
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window),
                                             GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s",
                                             webkit_script_dialog_get_message(request));
  gtk_window_set_title(GTK_WINDOW(dialog), "Morvane");
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT) gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancelar", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* entry = type == WEBKIT_SCRIPT_DIALOG_PROMPT
                         ? prompt_entry(dialog, webkit_script_dialog_prompt_get_default_text(request))
                         : nullptr;
  auto* asked = new Asked{webkit_script_dialog_ref(request), entry};
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_dialog_response), asked, release_dialog, GConnectFlags(0));
  gtk_widget_show(dialog);
  return TRUE;
}

}  // namespace

void answer_script_dialogs(WebKitWebView* webview, GtkWindow* window) {
  g_signal_connect(webview, "script-dialog", G_CALLBACK(on_script_dialog), window);
}

}  // namespace morvane::shell
