/*
 * Answers a page's request for files by showing a GTK chooser and returning at once; the outcome
 * arrives later through signals. The handler that builds the dialog hands a heap-allocated record
 * to the "response" connection. A response passes any chosen names to WebKit and destroys the
 * dialog, which drops the connection, and the connection's release step then cancels an unanswered
 * request and frees the record.
 */
#include "shell/gtk_file_requests.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace morvane::shell {

namespace {

// One open chooser. A request left without files is cancelled, so the
// page's input is never left waiting.
struct Choosing {
  WebKitFileChooserRequest* request;  // a reference of its own
  bool answered = false;
};

void on_chooser_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* choosing = static_cast<Choosing*>(data);
  // Any response but accept leaves the list null, so no names are gathered and the request stays
  // unanswered.
  GSList* files = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)) : nullptr;
  std::vector<const gchar*> names;
  for (GSList* file = files; file != nullptr; file = file->next) names.push_back(static_cast<const gchar*>(file->data));
  if (!names.empty()) {
    // WebKit expects a null-terminated array: two chosen files give three pointers. The strings
    // still belong to `files`, so the list is freed only after the call.
    names.push_back(nullptr);
    webkit_file_chooser_request_select_files(choosing->request, names.data());
    choosing->answered = true;
  }
  g_slist_free_full(files, g_free);
  // This leads to release_chooser, so `answered` must be set before it.
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Runs when the chooser is destroyed, by an answer or with its window.
void release_chooser(gpointer data, GClosure*) {
  std::unique_ptr<Choosing> choosing(static_cast<Choosing*>(data));
  if (!choosing->answered) webkit_file_chooser_request_cancel(choosing->request);
  g_object_unref(choosing->request);
}

gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer window) {
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new("Selecionar arquivo", GTK_WINDOW(window), GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancelar",
                                  GTK_RESPONSE_CANCEL, "_Abrir", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, webkit_file_chooser_request_get_select_multiple(request));
  if (GtkFileFilter* accepted = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_chooser_set_filter(chooser, accepted);
  }
  // The input's current file shows chosen, as in WebKit's own chooser.
  if (const gchar* const* chosen = webkit_file_chooser_request_get_selected_files(request); chosen && chosen[0]) {
    gtk_file_chooser_select_filename(chooser, chosen[0]);
  }
  // The extra reference keeps the request alive after this handler returns, until release_chooser
  // gives it back.
  auto* choosing = new Choosing{WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))};
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_chooser_response), choosing, release_chooser,
                        GConnectFlags(0));
  gtk_widget_show(dialog);
  // TRUE tells WebKit that the request is handled here, so its own chooser does not open as well.
  return TRUE;
}

}  // namespace

void answer_file_requests(WebKitWebView* webview, GtkWindow* window) {
  g_signal_connect(webview, "run-file-chooser", G_CALLBACK(on_run_file_chooser), window);
}

}  // namespace morvane::shell
