#pragma once
// Native dialogs: saving a file and showing a message. Neither call waits
// for the user.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/framework/app.h"

namespace tovlane::desktop {

struct SaveDialogSpec {
  std::string title;
  std::string suggested_name;
  std::string filter_name;              // one file-type filter...
  std::vector<std::string> extensions;  // ...for these extensions, without dots
  // Starts in the user's documents folder (else the home folder); otherwise
  // the system picks the folder.
  bool in_documents = false;
};

// The user's answer: the chosen file, or none when the dialog was cancelled
// or the choice is no file-system path.
using SaveAnswer = std::function<void(std::optional<std::filesystem::path> chosen)>;

enum class MessageKind { info, warning, error };

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // Shows a save dialog (asking before it replaces a file) and returns at
  // once; `answer` runs once, on a thread of its own, when the user closes it.
  // Any thread.
  virtual void save_file(SaveDialogSpec spec, SaveAnswer answer) = 0;

  // Shows a message with a single OK button and returns at once. Any thread.
  virtual void message(MessageKind kind, const std::string& title, const std::string& text) = 0;
};

void manage_dialogs(App& app, std::shared_ptr<Dialogs> dialogs);
// The registered Dialogs; its absence stops the process.
Dialogs& require_dialogs(App& app);

}  // namespace tovlane::desktop
