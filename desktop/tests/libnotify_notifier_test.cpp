// Notifications through libnotify against a fake notification server on a
// private session bus: what the server is asked to show, and the actions a
// user's click sends back.
#include "desktop/framework/gtk/libnotify_notifier.h"

#include <gtest/gtest.h>
#include <libnotify/notify.h>

#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "desktop/framework/gtk/glib_main_thread.h"
#include "desktop/framework/gtk/gtk_app_icon.h"
#include "desktop/tests/child_process.h"
#include "desktop/tests/fake_notifications.h"
#include "desktop/tests/gtk_test_support.h"

namespace tovlane::desktop {
namespace {

using testing::read_text;
using namespace std::chrono_literals;

// Each test gets a message bus, fake server and folder of its own, so nothing reaches the
// desktop's real notification service. Clicks played by the server come back through the
// notifier's action callback into `performed_`, which the tests poll.
class LibnotifyNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart; clearing the folder first
    // removes what an earlier run with the same id left.
    root_ = std::filesystem::temp_directory_path() / ("tovlane-notify-" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    bus_ = testing::start_session_bus(root_ / "bus");
    ASSERT_FALSE(bus_.address.empty()) << read_text(root_ / "bus.err");
    // This process talks to the private bus only; nothing has connected yet.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address.c_str(), 1);
    // The server comes after the address is set and must answer before a test shows anything, or
    // the first notification would find nobody on the bus.
    server_ = std::make_unique<testing::FakeNotifications>(bus_, root_);
    ASSERT_TRUE(server_->wait_until_ready()) << server_->errors();
    notifier_.on_action([this](const std::string& action) {
      std::lock_guard hold(mutex_);
      performed_.push_back(action);
    });
  }
  // Taken down from the client inwards: libnotify lets go of its connection while the bus still
  // runs, then the server, the daemon and their files go. The check covers a set-up that failed
  // before libnotify was started.
  void TearDown() override {
    if (notify_is_initted()) notify_uninit();
    server_.reset();
    bus_.daemon.reset();
    std::filesystem::remove_all(root_);
  }

  std::vector<nlohmann::json> shown() { return server_->shown(); }
  std::vector<std::string> performed() {
    std::lock_guard hold(mutex_);
    return performed_;
  }
  // A user's click, played by the fake server.
  void click(int id, const std::string& action) { ASSERT_TRUE(server_->invoke(id, action)); }

  std::filesystem::path root_;
  testing::SessionBus bus_;
  std::unique_ptr<testing::FakeNotifications> server_;
  // Declared before `notifier_`, which is built with a reference to it: members are built in this
  // order and destroyed in reverse.
  std::unique_ptr<QueuedMainThread> main_ = make_glib_main_thread();
  LibnotifyNotifier notifier_{*main_, "Tovlane"};
  std::mutex mutex_;
  std::vector<std::string> performed_;
};

TEST_F(LibnotifyNotifierTest, ShowsButtonsOfTheActionTypeAndPassesClicksOn) {
  // The type's name links the two calls: the first notification below names "update-ready" and so
  // gets the Restart button, the second names no type.
  notifier_.register_action_type({"update-ready", {{"restart", "Restart"}}});
  ASSERT_TRUE(notifier_.show({"Tovlane 0.1.6 is ready", "Restart to update now.", std::string("update-ready")}).ok());
  ASSERT_TRUE(notifier_.show({"Tovlane is up to date", "Version 0.1.5 is the latest.", std::nullopt}).ok());
  const std::vector<nlohmann::json> notifications = shown();
  ASSERT_EQ(notifications.size(), 2u);
  EXPECT_EQ(notifications[0]["summary"], "Tovlane 0.1.6 is ready");
  EXPECT_EQ(notifications[0]["body"], "Restart to update now.");
  // Actions are a flat list of id and label pairs; "default" is the click on the notification
  // itself.
  EXPECT_EQ(notifications[0]["actions"], nlohmann::json({"default", "Open", "restart", "Restart"}));
  EXPECT_EQ(notifications[1]["actions"], nlohmann::json({"default", "Open"})) << "every notification takes a click";
  // Each carries the app's icon, pixel for pixel.
  GdkPixbuf* icon = load_app_icon();
  ASSERT_NE(icon, nullptr);
  gchar* pixels = g_base64_encode(gdk_pixbuf_read_pixels(icon), gdk_pixbuf_get_byte_length(icon));
  // The JSON value copies the encoded text, so `pixels` can be freed right after.
  const nlohmann::json app_icon = {{"width", 32}, {"height", 32}, {"alpha", true}, {"pixels", pixels}};
  g_free(pixels);
  g_object_unref(icon);
  for (const nlohmann::json& notification : notifications) EXPECT_EQ(notification["image"], app_icon);

  // The notifications stay alive until the server closes them: their
  // actions arrive on the main thread.
  click(notifications[0]["id"], "restart");
  // Waiting for the first click before sending the second fixes the order compared below.
  EXPECT_TRUE(testing::spin_until([&] { return performed().size() == 1; }));
  click(notifications[1]["id"], "default");
  EXPECT_TRUE(testing::spin_until([&] { return performed().size() == 2; }));
  // A button's id arrives unchanged, while the server's "default" arrives as "tap".
  EXPECT_EQ(performed(), (std::vector<std::string>{"restart", "tap"}));
}

TEST_F(LibnotifyNotifierTest, ShowingFromAnotherThreadWaitsForTheMainThread) {
  std::optional<Expected<void, std::string>> result;
  std::thread other([&] { result = notifier_.show({"Tovlane could not check for updates", "Later.", std::nullopt}); });
  // Spin before joining: `show` needs this thread to do its work, so joining first would leave
  // both threads waiting for each other.
  EXPECT_TRUE(testing::spin_until([&] { return shown().size() == 1; }));
  other.join();
  ASSERT_TRUE(result && result->ok());
}

}  // namespace
}  // namespace tovlane::desktop
