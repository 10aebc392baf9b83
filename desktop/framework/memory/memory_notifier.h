#pragma once
// A notifier held in memory, for tests and the test host: it keeps what was
// shown and plays a user's click on an action with perform().
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/framework/notifier.h"

namespace tovlane::desktop {

class MemoryNotifier : public Notifier {
 public:
  // `shown` (optional) hears of every notification shown, for a fake
  // platform's report.
  explicit MemoryNotifier(std::function<void(const Notification&)> shown = {}) : shown_(std::move(shown)) {}

  void register_action_type(NotificationActionType type) override;
  void on_action(NotificationActionHandler handler) override;
  Expected<void, std::string> show(const Notification& notification) override;

  // Makes the next show() fail with `text`.
  void fail_next(std::string text);
  std::vector<Notification> shown();
  std::vector<NotificationActionType> action_types();
  // Runs the handler as a click on the action (or "tap") would; false when
  // no handler is registered.
  bool perform(const std::string& action_id);

 private:

  std::function<void(const Notification&)> shown_;
  std::mutex mutex_;
  std::vector<Notification> notifications_;        // guarded by mutex_
  std::vector<NotificationActionType> types_;      // guarded by mutex_
  NotificationActionHandler handler_;              // guarded by mutex_
  std::optional<std::string> failure_;             // guarded by mutex_
};

}  // namespace tovlane::desktop
