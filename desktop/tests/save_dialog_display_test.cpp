// The save dialog on GTK: where it starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "desktop/framework/gtk/glib_main_thread.h"
#include "desktop/framework/gtk/gtk_dialogs.h"
#include "desktop/tests/gtk_test_support.h"

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;
using testing::spin_until;

// The file chooser on screen, if one is.
GtkFileChooser* shown_chooser() {
  GtkFileChooser* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  // Several visible choosers would leave the last one listed as the result.
  for (GList* window = windows; window != nullptr; window = window->next)
    if (GTK_IS_FILE_CHOOSER(window->data) && gtk_widget_get_visible(GTK_WIDGET(window->data)))
      found = GTK_FILE_CHOOSER(window->data);
  // This frees only the list cells. The windows still belong to GTK, so the returned chooser is
  // borrowed and must not be unreferenced.
  g_list_free(windows);
  return found;
}

TEST(SaveDialog, AnExportStartsInTheDocumentsFolderElseHomeNeverTheWorkingFolder) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display: run inside scripts/desktop-session";
  // A working folder of its own, which no user chose.
  const fs::path working = fs::temp_directory_path() / ("tovlane-save-" + std::to_string(getpid()));
  fs::create_directories(working);
  // The current folder belongs to the whole process, so it is kept here to be put back for later
  // tests.
  const fs::path before = fs::current_path();
  fs::current_path(working);

  auto main_thread = make_glib_main_thread();
  GtkDialogs dialogs(*main_thread);
  SaveDialogSpec spec{"Export list", "Tovlane list 2025-03-07.md", "Markdown", {"md"}, true};
  // The callback holds this by reference, so the test waits for the answer before it returns.
  bool answered = false;
  dialogs.save_file(spec, [&](std::optional<fs::path>) { answered = true; });
  GtkFileChooser* chooser = nullptr;
  ASSERT_TRUE(spin_until([&] { return (chooser = shown_chooser()) != nullptr; }));

  // The chooser reads its folder before it names it.
  fs::path folder;
  spin_until([&] {
    // GTK returns a newly allocated string, or null while no folder is known; null becomes an
    // empty path and the loop asks again.
    char* current = gtk_file_chooser_get_current_folder(chooser);
    folder = current != nullptr ? current : "";
    g_free(current);
    return !folder.empty();
  });
  // The documents entry is null where the user has none configured, which is the case for home.
  EXPECT_EQ(folder, documents_or_home(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), g_get_home_dir()));
  EXPECT_NE(folder, working);

  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  EXPECT_TRUE(spin_until([&] { return answered; }));
  // Step out of the temporary folder before deleting it, or the process would be left in a
  // directory that no longer exists.
  fs::current_path(before);
  fs::remove_all(working);
}

}  // namespace
}  // namespace tovlane::desktop
