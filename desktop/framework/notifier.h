#pragma once
// Desktop notifications with action buttons. A click on the notification
// itself reaches the action handler as the action "tap". Shown from any
// thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/expected.h"
#include "desktop/framework/app.h"

namespace tovlane::desktop {

struct NotificationAction {
  std::string id;
  std::string title;
};

// A named set of buttons that a notification can carry.
struct NotificationActionType {
  std::string id;
  std::vector<NotificationAction> actions;
};

struct Notification {
  std::string title;
  std::string body;
  std::optional<std::string> action_type;  // the id of a registered type
};

// Called with the id of the performed action ("tap" for a click on a
// notification's body).
using NotificationActionHandler = std::function<void(const std::string& action_id)>;

class Notifier {
 public:
  virtual ~Notifier() = default;

  virtual void register_action_type(NotificationActionType type) = 0;
  virtual void on_action(NotificationActionHandler handler) = 0;
  // The error is a display text.
  virtual Expected<void, std::string> show(const Notification& notification) = 0;
};

// Registers the platform's notifier as the app's one Notifier.
void manage_notifier(App& app, std::shared_ptr<Notifier> notifier);
// The registered Notifier, or null.
std::shared_ptr<Notifier> notifier_of(App& app);

}  // namespace tovlane::desktop
