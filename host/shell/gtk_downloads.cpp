/*
 * Runs each download of a web context through a save dialog. A started download gets two handlers:
 * one either refuses it over its HTTP status or asks the user where to save, the other reports
 * failures. They share one Downloads record, which finds the parent window and remembers the last
 * folder. The dialogs do not block, so the main loop keeps running while the user decides.
 */
#include "shell/gtk_downloads.h"

#include <memory>
#include <string>

#include "shell/download_rules.h"

namespace morvane::shell {

namespace {

struct Downloads {
  // Called for each dialog instead of being stored as a pointer, since the window can go away; the
  // result may then be null.
  std::function<GtkWindow*()> parent;
  std::string last_folder;  // main thread only
};

// What one download needs while its dialog is open.
struct PendingSave {
  // Borrowed: the record is shared by all downloads of the context.
  Downloads* downloads;
  WebKitDownload* download;  // a reference of its own
};

// Marks a download that was refused here, so that on_failed does not show a second message for it.
constexpr const char* kRefusedKey = "morvane-download-refused";

void show_message(Downloads& downloads, const std::string& text) {
  // The text goes through "%s" because it may hold an address: the %2F in one would otherwise be
  // read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(downloads.parent(), GTK_DIALOG_DESTROY_WITH_PARENT,
                                             GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Download nao salvo");
  // The toolkit's own "Close" follows the system's language.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Fechar", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

// The folder of the last save comes first, then the user's download folder, then home when no
// download folder is configured.
std::string start_folder(const Downloads& downloads) {
  if (!downloads.last_folder.empty()) return downloads.last_folder;
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return folder != nullptr ? folder : g_get_home_dir();
}

void on_save_response(GtkDialog* dialog, gint response, gpointer data) {
  // Takes back ownership from the signal, so the record is freed on every path.
  std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
  // Closing the dialog by other means also counts as cancelling, since only the accept response
  // yields a name.
  gchar* filename = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
  if (filename != nullptr) {
    gchar* folder = g_path_get_dirname(filename);
    // Saving to /tmp/a.wav makes /tmp the folder the next dialog opens in.
    pending->downloads->last_folder = folder;
    g_free(folder);
    // The dialog has asked before replacing a file.
    webkit_download_set_allow_overwrite(pending->download, TRUE);
    // Setting the destination lets the waiting download go on, so the overwrite permission has to
    // be in place before it.
    webkit_download_set_destination(pending->download, filename);
    g_free(filename);
  } else {
    webkit_download_cancel(pending->download);
  }
  g_object_unref(pending->download);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* downloads = static_cast<Downloads*>(data);
  WebKitURIResponse* response = webkit_download_get_response(download);
  // Without a response the status is 0, which the rules do not treat as an HTTP error.
  const unsigned status = response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (auto refused = refused_download_message(uri != nullptr ? uri : "", status)) {
    // Marked before cancelling, because the cancel makes the download report a failure.
    g_object_set_data(G_OBJECT(download), kRefusedKey, GINT_TO_POINTER(1));
    webkit_download_cancel(download);
    show_message(*downloads, *refused);
    return TRUE;
  }
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Salvar arquivo", downloads->parent(), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                  "_Cancelar", GTK_RESPONSE_CANCEL, "_Salvar", GTK_RESPONSE_ACCEPT,
                                                  nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, start_folder(*downloads).c_str());
  gtk_file_chooser_set_current_name(chooser, save_name_suggestion(suggested != nullptr ? suggested : "").c_str());
  // The extra reference keeps the download alive while the dialog is open; on_save_response
  // releases it.
  auto* pending = new PendingSave{downloads, WEBKIT_DOWNLOAD(g_object_ref(download))};
  g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), pending);
  gtk_widget_show(dialog);
  // The destination comes once the user has answered.
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer data) {
  const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  // Cancelling is the user's own choice and a refusal has already been explained, so neither gets
  // a message.
  if (cancelled || g_object_get_data(G_OBJECT(download), kRefusedKey) != nullptr) return;
  const char* destination = webkit_download_get_destination(download);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  // A download that fails before a place was chosen has no destination, so its address is named
  // instead.
  show_message(*static_cast<Downloads*>(data),
               failed_download_message(destination != nullptr ? destination : (uri != nullptr ? uri : ""),
                                       error != nullptr ? error->message : "erro desconhecido"));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), data);
}

}  // namespace

void watch_downloads(WebKitWebContext* context, std::function<GtkWindow*()> parent) {
  // Lives as long as the context, which lives as long as the program.
  auto* downloads = new Downloads{std::move(parent), {}};
  // The longer connect call is used because it accepts a function that frees the record when the
  // handler is removed.
  g_signal_connect_data(
      context, "download-started", G_CALLBACK(on_download_started), downloads,
      [](gpointer data, GClosure*) { delete static_cast<Downloads*>(data); }, GConnectFlags(0));
}

}  // namespace morvane::shell
