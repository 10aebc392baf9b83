/*
 * Records dialog requests under one mutex and lets a test answer a save dialog later, by its place
 * in the list. Answered entries stay in the list, so an index keeps meaning the same dialog.
 */
#include "desktop/framework/memory/memory_dialogs.h"

#include <thread>

namespace tovlane::desktop {

void MemoryDialogs::save_file(SaveDialogSpec spec, SaveAnswer answer) {
  std::lock_guard hold(mutex_);
  saves_.push_back(Pending{std::move(spec), std::move(answer)});
}

void MemoryDialogs::message(MessageKind kind, const std::string& title, const std::string& text) {
  std::lock_guard hold(mutex_);
  messages_.push_back(Message{kind, title, text});
}

std::vector<SaveDialogSpec> MemoryDialogs::save_dialogs() {
  std::lock_guard hold(mutex_);
  std::vector<SaveDialogSpec> specs;
  for (const Pending& pending : saves_) specs.push_back(pending.spec);
  return specs;
}

bool MemoryDialogs::answer_save(std::size_t index, std::optional<std::filesystem::path> chosen) {
  SaveAnswer answer;
  {
    std::lock_guard hold(mutex_);
    if (index >= saves_.size() || saves_[index].answered) return false;
    // Marked under the lock before the answer runs, so two callers can't both answer one dialog.
    // The answer is copied out and runs unlocked, so it may open another dialog.
    saves_[index].answered = true;
    answer = saves_[index].answer;
  }
  // The answer runs on a thread of its own, as a real dialog service does.
  std::thread([&] { answer(std::move(chosen)); }).join();
  return true;
}

std::vector<MemoryDialogs::Message> MemoryDialogs::messages() {
  std::lock_guard hold(mutex_);
  return messages_;
}

}  // namespace tovlane::desktop
