#pragma once
// Dialogs over GTK: GtkFileChooserNative for saving (with its filter and the
// question before replacing a file), GtkMessageDialog for messages.
#include "desktop/framework/dialogs.h"
#include "desktop/framework/main_thread.h"

#include <filesystem>

namespace tovlane::desktop {

// The folder a save dialog starts in for "in documents": `documents` (the
// desktop's documents folder, if it names one) when that folder exists,
// else `home`.
std::filesystem::path documents_or_home(const char* documents, const std::filesystem::path& home);

class GtkDialogs : public Dialogs {
 public:
  explicit GtkDialogs(MainThread& main_thread) : main_(main_thread) {}

  void save_file(SaveDialogSpec spec, SaveAnswer answer) override;
  void message(MessageKind kind, const std::string& title, const std::string& text) override;

 private:
  MainThread& main_;
};

}  // namespace tovlane::desktop
