// The settings page's account section in a real web view, with the real
// commands and sync client against the loopback peer: asking for a link,
// signing in by the deep link, the signed-in view, and signing out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "core/sync/client.h"
#include "desktop/account/start.h"
#include "desktop/account/windows.h"
#include "desktop/app/commands.h"
#include "desktop/app/config.h"
#include "desktop/commands/account_commands.h"
#include "desktop/framework/embedded_pages.h"
#include "desktop/state/lists.h"
#include "desktop/state/open_list.h"
#include "desktop/tests/gtk_test_support.h"
#include "desktop/window/settings_window.h"
#include "test_peer/identity_service.h"
#include "test_peer/peer.h"

// Last: Xlib's macros (Bool, Status) would clash with the names above.
#include <gdk/gdkx.h>

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;
using testing::run_script;
using testing::spin_until;

class AccountSignInOnScreen : public testing::GtkAppTest {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("tovlane-sign-in-screen-" + std::to_string(std::random_device()()));
    fs::create_directories(folder);
    auto started = test_peer::Peer::start();
    ASSERT_TRUE(started.ok()) << started.error();
    peer = std::move(started).value();

    ASSERT_NO_FATAL_FAILURE(start_app(
        WebViewHost::Options{embedded_pages(), kSecurityPolicy, [](const std::string&) {}, true}, process_environment()));
    commands = build_command_table();
    auto facade = memory_list_opener()(folder / "tovlane.db");
    ASSERT_TRUE(facade.ok()) << facade.error();
    auto lists = std::make_shared<Lists>(Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(*facade))});
    app->state().manage(lists);

    sync::HttpOptions options;
    options.ca_file = peer->ca_file().string();
    auto http = sync::Http::create(peer->base(), peer->base(), "Tovlane/test", options);
    ASSERT_TRUE(http.ok()) << http.error().message();
    client = std::make_shared<Client>(lists->list, std::make_shared<sync::Http>(std::move(http).value()), folder,
                                      "computer");
    client->set_listener(std::make_shared<account::Windows>(*app));
    app->state().manage<AccountClient>(sync_account_client(client));
    syncs = std::thread([this] { client->run_syncs(stop); });
  }

  void TearDown() override {
    stop.raise();
    client->wake();
    if (syncs.joinable()) syncs.join();
    GtkAppTest::TearDown();
    if (peer) peer->stop();
    fs::remove_all(folder);
  }

  // Waits until the page's text holds `wanted`.
  static bool shows(WebKitWebView* view, const std::string& wanted) {
    return spin_until([&] {
      nlohmann::json text = run_script(view, "return document.body.innerText;");
      return text.is_string() && text.get<std::string>().find(wanted) != std::string::npos;
    });
  }

  // Clicks the button whose text is `name`; whether there was one.
  static bool click(WebKitWebView* view, const std::string& name) {
    return run_script(view, "const button = [...document.querySelectorAll('button')].find((b) => b.textContent === " +
                                nlohmann::json(name).dump() + "); button?.click(); return !!button;") == true;
  }

  // Types into the field labelled `label` as a user would (React sees it).
  static bool type(WebKitWebView* view, const std::string& label, const std::string& text) {
    return run_script(view, "const field = [...document.querySelectorAll('input')].find((i) => "
                            "i.getAttribute('aria-label') === " + nlohmann::json(label).dump() + ");"
                            "if (!field) return false;"
                            "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, " +
                                nlohmann::json(text).dump() + ");"
                                "field.dispatchEvent(new Event('input', {bubbles: true})); return true;") == true;
  }

  fs::path folder;
  std::unique_ptr<test_peer::Peer> peer;
  std::shared_ptr<Client> client;
  Stop stop;
  std::thread syncs;
};

TEST_F(AccountSignInOnScreen, ALinkAskedForInThePageSignsInWhenOpenedAndThePageShowsTheAccount) {
  ASSERT_TRUE(show_settings(*app).ok());
  WebKitWebView* view = host->view("settings");
  ASSERT_TRUE(testing::wait_for_bridge(view));
  ASSERT_TRUE(shows(view, "Sign in to sync this list with your other devices."));

  ASSERT_TRUE(type(view, "Email address", "A@Example.org"));
  ASSERT_TRUE(click(view, "Email me a sign-in link"));
  ASSERT_TRUE(shows(view, "Tovlane sent a sign-in link to A@Example.org. Open the link on this computer."));
  std::optional<std::string> code = peer->identity().code_for("A@Example.org");
  ASSERT_TRUE(code.has_value());

  // The link as the desktop delivers it: a thread of its own signs in.
  account::LinkThreads threads(account::start_detached);
  account::open_urls(*app, {"tovlane://auth/callback?token=" + *code}, threads);
  ASSERT_TRUE(shows(view, "Signed in as a@example.org."));
  ASSERT_TRUE(shows(view, "Synced at "));  // the sync the sign-in woke

  testing::spin_for(std::chrono::milliseconds(700));
  fs::create_directories(TOVLANE_ARTEFACTS_DIR);
  const std::string picture = std::string(TOVLANE_ARTEFACTS_DIR) + "/settings-signed-in.png";
  GtkWidget* window = GTK_WIDGET(host->window("settings"));
  const std::string grab =
      "import -window " + std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(window))) + " " + picture;
  EXPECT_EQ(std::system(grab.c_str()), 0);

  // A link's sign-in keeps the address the page sent it to, so signing out
  // shows the link-sent view again.
  ASSERT_TRUE(click(view, "Sign out"));
  ASSERT_TRUE(shows(view, "Tovlane sent a sign-in link to A@Example.org."));
  EXPECT_EQ(peer->log().matching("POST", "/auth/logout").size(), 1u);
}

}  // namespace
}  // namespace tovlane::desktop
