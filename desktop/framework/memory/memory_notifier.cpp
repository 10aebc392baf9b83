/*
 * Records notifications and action types under a mutex, and plays back clicks through the
 * registered handler. Both callbacks run after the lock is released, so they may call back into
 * the notifier.
 */
#include "desktop/framework/memory/memory_notifier.h"

namespace tovlane::desktop {

void MemoryNotifier::register_action_type(NotificationActionType type) {
  std::lock_guard hold(mutex_);
  types_.push_back(std::move(type));
}

void MemoryNotifier::on_action(NotificationActionHandler handler) {
  std::lock_guard hold(mutex_);
  handler_ = std::move(handler);
}

Expected<void, std::string> MemoryNotifier::show(const Notification& notification) {
  {
    std::lock_guard hold(mutex_);
    if (failure_) {
      // A planned failure is used up by one call, and the failed notification is neither recorded
      // nor reported.
      std::string text = std::move(*failure_);
      failure_.reset();
      return fail(std::move(text));
    }
    notifications_.push_back(notification);
  }
  // Read without the lock because it is set only in the constructor.
  if (shown_) shown_(notification);
  return {};
}

void MemoryNotifier::fail_next(std::string text) {
  std::lock_guard hold(mutex_);
  failure_ = std::move(text);
}

std::vector<Notification> MemoryNotifier::shown() {
  std::lock_guard hold(mutex_);
  return notifications_;
}

std::vector<NotificationActionType> MemoryNotifier::action_types() {
  std::lock_guard hold(mutex_);
  return types_;
}

bool MemoryNotifier::perform(const std::string& action_id) {
  NotificationActionHandler handler;
  {
    std::lock_guard hold(mutex_);
    handler = handler_;
  }
  if (!handler) return false;
  handler(action_id);
  return true;
}

}  // namespace tovlane::desktop
