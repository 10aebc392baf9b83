#pragma once
// A page of the app in a real WebKitGTK window, typed into through the X
// server as a user types (xdotool under a window manager), with the app's
// own commands over a list in a temporary folder. Each suite runs in a
// private desktop session of its own: the keyboard focus is the suite's
// alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "desktop/app/commands.h"
#include "desktop/app/config.h"
#include "desktop/panel/testing/memory_toggle_shortcut.h"
#include "desktop/state/lists.h"
#include "desktop/state/open_list.h"
#include "desktop/tests/gtk_test_support.h"

// Last: the X11 headers define macros that clash with GoogleTest.
#include <gdk/gdkx.h>

namespace tovlane::desktop::testing {

struct PageCall {
  std::string name;
  nlohmann::json args;
};

class KeyboardPageTest : public GtkAppTest {
 protected:
  // Starts the app in the user's language `lang`.
  void start_in_language(const char* lang) {
    use_language(lang);
    ASSERT_NO_FATAL_FAILURE(start_app(WebViewHost::Options{embedded_pages(), kSecurityPolicy, [](const std::string&) {}, true},
                                      process_environment()));
    commands = build_command_table();
    heard = [this](const Call& call) {
      calls.push_back({call.name, args_of(call)});
    };
    folder = std::filesystem::temp_directory_path() / ("tovlane-keys-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    auto facade = memory_list_opener()(folder / "tovlane.db");
    ASSERT_TRUE(facade.ok()) << facade.error();
    lists = std::make_shared<Lists>(Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(facade).value())});
    app->state().manage(lists);
    app->state().manage(testing::memory_toggle_shortcut());
  }

  // Commands that change the list also reach the status bar's nudges, which
  // these tests do not build: such a command is only recorded and answered
  // with null.
  void record_only(std::initializer_list<const char*> names) {
    for (const char* name : names)
      commands.add(name, Runs::main, [](App&, const Call&) -> CommandResult { return JsonText::null(); });
  }

  void TearDown() override {
    GtkAppTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Opens `page` in a window of its own and waits until the window has the
  // keyboard focus, as a window the user just opened has.
  WebKitWebView* open_focused(const std::string& label, const std::string& page, LogicalSize size) {
    WindowSpec spec;
    spec.label = label;
    spec.page = page;
    spec.title = label;
    spec.inner_size = size;
    EXPECT_TRUE(windows->create_window(spec).ok());
    WebKitWebView* view = host->view(label);
    EXPECT_TRUE(wait_for_bridge(view)) << page;
    GtkWindow* window = host->window(label);
    gtk_window_present(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
    EXPECT_TRUE(spin_until([&] { return gtk_window_is_active(window) && gtk_widget_has_focus(GTK_WIDGET(view)); }))
        << "the window manager gave " << label << " no focus";
    return view;
  }

  // Presses keys through the X server, by their X names ("Tab", "p",
  // "super+k"), one after the other.
  static void press(const std::vector<std::string>& keys) {
    std::string command = "xdotool key";
    for (const std::string& key : keys) command += " " + key;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The page call of that name once it was made (null until then).
  const PageCall* call_named(const std::string& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }

  // Waits for the page's call `name`; its arguments, or null when it never came.
  nlohmann::json wait_for_call(const std::string& name) {
    spin_until([&] { return call_named(name) != nullptr; });
    const PageCall* call = call_named(name);
    return call != nullptr ? call->args : nlohmann::json();
  }

  // Waits until `condition` (a script returning true) holds in the page.
  static bool wait_in_page(WebKitWebView* view, const std::string& condition) {
    return spin_until([&] { return run_script(view, condition) == true; });
  }

  // What the page shows, for failure messages.
  static std::string page_text(WebKitWebView* view) {
    return run_script(view, "return document.body.innerText;").dump();
  }

  // A picture of the window as the user sees it, once the page has drawn
  // its last change, kept under the build's artefacts.
  void keep_picture(WebKitWebView* view, const std::string& label, const std::string& name) {
    run_script(view, "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));");
    spin_for(std::chrono::milliseconds(300));  // the window takes the drawn frame; only the picture waits on it
    std::filesystem::create_directories(std::string(TOVLANE_ARTEFACTS_DIR) + "/pages");
    const std::string picture = std::string(TOVLANE_ARTEFACTS_DIR) + "/pages/" + name;
    const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(host->window(label))));
    const std::string command = "import -window " + std::to_string(xid) + " " + picture;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  std::vector<PageCall> calls;
  std::filesystem::path folder;
  std::shared_ptr<Lists> lists;
};

}  // namespace tovlane::desktop::testing
