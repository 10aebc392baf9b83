#include "desktop/framework/gtk/libnotify_notifier.h"

#include <libnotify/notify.h>

#include "desktop/framework/gtk/gtk_app_icon.h"

namespace tovlane::desktop {

namespace {

constexpr const char* kBodyAction = "default";
// libnotify wants a label even for the click on the body; servers do not
// show it as a button.
constexpr const char* kBodyActionLabel = "Open";

void on_action_invoked(NotifyNotification*, char* action, gpointer notifier) {
  const std::string id = std::string(action) == kBodyAction ? "tap" : action;
  static_cast<LibnotifyNotifier*>(notifier)->performed(id);
}

void on_closed(NotifyNotification* notification, gpointer) { g_object_unref(notification); }

}  // namespace

void LibnotifyNotifier::register_action_type(NotificationActionType type) {
  std::lock_guard hold(mutex_);
  std::string id = type.id;
  types_.insert_or_assign(std::move(id), std::move(type));
}

void LibnotifyNotifier::on_action(NotificationActionHandler handler) {
  std::lock_guard hold(mutex_);
  handler_ = std::move(handler);
}

void LibnotifyNotifier::performed(const std::string& action_id) {
  NotificationActionHandler handler;
  {
    std::lock_guard hold(mutex_);
    handler = handler_;
  }
  if (handler) handler(action_id);
}

Expected<void, std::string> LibnotifyNotifier::show(const Notification& notification) {
  return main_.call([this, &notification] { return show_on_main(notification); });
}

Expected<void, std::string> LibnotifyNotifier::show_on_main(const Notification& notification) {
  if (!notify_is_initted() && !notify_init(app_name_.c_str()))
    return fail(std::string("Notifications are unavailable."));
  NotificationActionType type;
  if (notification.action_type) {
    std::lock_guard hold(mutex_);
    auto found = types_.find(*notification.action_type);
    if (found != types_.end()) type = found->second;
  }
  NotifyNotification* shown = notify_notification_new(notification.title.c_str(), notification.body.c_str(), nullptr);
  // The app has no icon in the desktop's theme: the image travels with it.
  if (GdkPixbuf* icon = load_app_icon()) {
    notify_notification_set_image_from_pixbuf(shown, icon);
    g_object_unref(icon);
  }
  // The notifier lives as long as the process, so it can be the callbacks' data.
  notify_notification_add_action(shown, kBodyAction, kBodyActionLabel, NOTIFY_ACTION_CALLBACK(on_action_invoked), this, nullptr);
  for (const NotificationAction& action : type.actions) {
    notify_notification_add_action(shown, action.id.c_str(), action.title.c_str(),
                                   NOTIFY_ACTION_CALLBACK(on_action_invoked), this, nullptr);
  }
  GError* error = nullptr;
  if (!notify_notification_show(shown, &error)) {
    std::string text = error != nullptr ? error->message : "the notification server did not answer";
    g_clear_error(&error);
    g_object_unref(shown);
    return fail("The notification could not be shown: " + text);
  }
  // Released when the server closes it.
  g_signal_connect(shown, "closed", G_CALLBACK(on_closed), nullptr);
  return {};
}

}  // namespace tovlane::desktop
