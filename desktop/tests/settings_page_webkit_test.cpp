// The settings page in a real WebKitGTK web view: what the page takes from
// the engine and the user's locale.
#include <gtest/gtest.h>

#include <regex>

#include "desktop/app/config.h"
#include "desktop/panel/toggle_shortcut.h"
#include "desktop/tests/gtk_test_support.h"

namespace tovlane::desktop {
namespace {

using testing::run_script;
using testing::spin_until;
using testing::wait_for_bridge;

class SettingsPageInWebKit : public testing::GtkAppTest {
 protected:
  void start_with_language(const char* lang) {
    testing::use_language(lang);
    ASSERT_NO_FATAL_FAILURE(start_app(WebViewHost::Options{embedded_pages(), kSecurityPolicy, [](const std::string&) {}, true},
                                      process_environment()));
    commands.add("account", Runs::main, [](App&, const Call&) -> CommandResult {
      return JsonText::of(nlohmann::json{{"signedIn", true}, {"email", "a@example.org"}, {"syncing", false},
                                         {"lastSynced", "2026-01-05T14:05:00Z"}, {"problem", nullptr},
                                         {"listEmail", nullptr}});
    });
  }

  WebKitWebView* open_settings() {
    WindowSpec spec;
    spec.label = "settings";
    spec.page = "settings.html";
    spec.title = "Tovlane settings";
    spec.inner_size = {560, 720};
    EXPECT_TRUE(windows->create_window(spec).ok());
    WebKitWebView* view = host->view("settings");
    EXPECT_TRUE(wait_for_bridge(view));
    return view;
  }

  // The account section's status line, once the page shows it.
  std::string sync_status(WebKitWebView* view) {
    std::string line;
    spin_until([&] {
      nlohmann::json found = run_script(view, R"(
        const line = [...document.querySelectorAll("p")].find((p) => p.textContent.startsWith("Synced at "));
        return line ? line.textContent : null;)");
      if (found.is_string()) line = found.get<std::string>();
      return !line.empty();
    });
    return line;
  }
};

TEST_F(SettingsPageInWebKit, AnAmericanUserSeesTheLastSyncOnATwelveHourClock) {
  ASSERT_NO_FATAL_FAILURE(start_with_language("en_US.UTF-8"));
  const std::string line = sync_status(open_settings());
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(^Synced at \d\d:05.{1,3}(AM|PM)\.$)"))) << line;
}

TEST_F(SettingsPageInWebKit, ABritishUserSeesTheLastSyncOnATwentyFourHourClock) {
  ASSERT_NO_FATAL_FAILURE(start_with_language("en_GB.UTF-8"));
  const std::string line = sync_status(open_settings());
  EXPECT_TRUE(std::regex_search(line, std::regex(R"(^Synced at \d\d:05\.$)"))) << line;
}

// The page pauses the show-or-hide hotkey while it records keys and may not
// get to resume it when its window closes: the close itself resumes it.
TEST_F(SettingsPageInWebKit, ClosingTheWindowAsTheUserDoesResumesAPausedShortcut) {
  ASSERT_NO_FATAL_FAILURE(start_with_language("en_GB.UTF-8"));
  auto backend = std::make_shared<MemoryHotkeyBackend>();
  auto shortcut = std::make_shared<ToggleShortcut>(std::filesystem::temp_directory_path() / "unused", default_hotkey(),
                                                   backend);
  app->state().manage(shortcut);
  shortcut::start(*app);
  open_settings();
  shortcut->pause(true);
  ASSERT_TRUE(backend->registered().empty());

  // As the window manager's close button does: GTK destroys the window.
  gtk_window_close(host->window("settings"));
  EXPECT_TRUE(spin_until([&] { return !windows->has_window("settings"); }));
  EXPECT_EQ(backend->registered(), std::vector<Hotkey>{default_hotkey()});
}

}  // namespace
}  // namespace tovlane::desktop
