#pragma once
// Dialogs held in memory, for tests and the test host: save dialogs wait for
// the test to answer them; messages are kept in order.
#include <condition_variable>
#include <mutex>
#include <vector>

#include "desktop/framework/dialogs.h"

namespace tovlane::desktop {

class MemoryDialogs : public Dialogs {
 public:
  struct Message {
    MessageKind kind;
    std::string title;
    std::string text;
    bool operator==(const Message&) const = default;
  };

  void save_file(SaveDialogSpec spec, SaveAnswer answer) override;
  void message(MessageKind kind, const std::string& title, const std::string& text) override;

  // Save dialogs asked for so far, oldest first (answered ones too).
  std::vector<SaveDialogSpec> save_dialogs();
  // Answers save dialog `index` as the user would: its answer runs on a
  // thread of its own, and this waits until it has returned. False when
  // there is no such dialog or it was answered before.
  bool answer_save(std::size_t index, std::optional<std::filesystem::path> chosen);

  std::vector<Message> messages();

 private:
  struct Pending {
    SaveDialogSpec spec;
    SaveAnswer answer;
    bool answered = false;
  };
  std::mutex mutex_;
  std::vector<Pending> saves_;     // guarded by mutex_
  std::vector<Message> messages_;  // guarded by mutex_
};

}  // namespace tovlane::desktop
