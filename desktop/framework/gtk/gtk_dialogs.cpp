/*
 * Both calls pack their arguments into a task for main_, because GTK widgets belong to the main
 * thread. A save goes from the native chooser through its "response" signal to on_save_response,
 * which takes the chosen path, if any, and passes it to a detached thread that runs the caller's
 * callback. A message has no answer to pass on, so its dialog is simply destroyed on response.
 */
#include "desktop/framework/gtk/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <system_error>
#include <thread>

namespace tovlane::desktop {

namespace {

// Carries the callback through the signal's untyped data pointer. Allocated in save_file and
// deleted in on_save_response.
struct SaveRequest {
  SaveAnswer answer;
};

// Hands the answer to a thread of its own, so that the callback may take
// locks and write files without holding up the event loop.
void answer_on_own_thread(SaveAnswer answer, std::optional<std::filesystem::path> chosen) {
  try {
    std::thread([answer = std::move(answer), chosen = std::move(chosen)]() mutable {
      answer(std::move(chosen));
    }).detach();
  } catch (const std::system_error&) {
    // No thread, no answer: the export is dropped as if cancelled.
  }
}

// Any response but accept, such as cancel or closing the dialog, leaves `chosen` empty, and the
// answer still goes out.
void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* request = static_cast<SaveRequest*>(data);
  std::optional<std::filesystem::path> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    if (file != nullptr) {
      char* path = g_file_get_path(file);  // null for a location that is no local file
      if (path != nullptr) chosen = std::filesystem::path(path);
      g_free(path);
      g_object_unref(file);
    }
  }
  answer_on_own_thread(std::move(request->answer), std::move(chosen));
  delete request;
  // Drops the reference that save_file got on creation. Until then it keeps the dialog alive, as
  // nothing else here holds it.
  g_object_unref(dialog);
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::info:
      return GTK_MESSAGE_INFO;
    case MessageKind::warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::error:
      return GTK_MESSAGE_ERROR;
  }
  return GTK_MESSAGE_OTHER;
}

}  // namespace

// `documents` may be null, as GLib returns null when no such folder is set. With the error
// argument a failed check counts as no folder instead of throwing.
std::filesystem::path documents_or_home(const char* documents, const std::filesystem::path& home) {
  std::error_code error;
  if (documents != nullptr && std::filesystem::is_directory(documents, error)) return documents;
  return home;
}

void GtkDialogs::save_file(SaveDialogSpec spec, SaveAnswer answer) {
  main_.run([spec = std::move(spec), answer = std::move(answer)]() mutable {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(spec.title.c_str(), nullptr,
                                                               GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (spec.in_documents) {
      const std::filesystem::path folder =
          documents_or_home(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), g_get_home_dir());
      gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    }
    gtk_file_chooser_set_current_name(chooser, spec.suggested_name.c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, spec.filter_name.c_str());
    // "csv" becomes the pattern "*.csv", which is why the extensions come without dots.
    for (const std::string& extension : spec.extensions)
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference

    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), new SaveRequest{std::move(answer)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

void GtkDialogs::message(MessageKind kind, const std::string& title, const std::string& text) {
  main_.run([kind, title, text] {
    // The text goes in through "%s" so that a percent sign in it, as in "100% done", is not read
    // as a format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(kind),
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // No window of ours is in front of a menu-bar application: keep it seen.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
  });
}

}  // namespace tovlane::desktop
