#pragma once
// Notifications through libnotify (the desktop's notification server).
// Every notification listens for a click on its body ("default", passed on
// as "tap") and carries the buttons of its action type; each one is kept
// alive until the server closes it, so that its actions still arrive.
#include <map>
#include <mutex>
#include <string>

#include "desktop/framework/main_thread.h"
#include "desktop/framework/notifier.h"

namespace tovlane::desktop {

class LibnotifyNotifier : public Notifier {
 public:
  LibnotifyNotifier(MainThread& main_thread, std::string app_name)
      : main_(main_thread), app_name_(std::move(app_name)) {}

  void register_action_type(NotificationActionType type) override;
  void on_action(NotificationActionHandler handler) override;
  // Carried to the main thread; the caller waits for the server's answer.
  Expected<void, std::string> show(const Notification& notification) override;

  // Called on the main thread by libnotify.
  void performed(const std::string& action_id);

 private:
  Expected<void, std::string> show_on_main(const Notification& notification);

  MainThread& main_;
  std::string app_name_;
  std::mutex mutex_;
  std::map<std::string, NotificationActionType> types_;  // guarded by mutex_
  NotificationActionHandler handler_;                    // guarded by mutex_
};

}  // namespace tovlane::desktop
