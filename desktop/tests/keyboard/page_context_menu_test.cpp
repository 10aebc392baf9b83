// Right-clicks in the pages' WebKitGTK views: the engine's own context menu
// (Back, Forward, Stop, Reload...) never shows, and a right-click changes
// nothing on the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop/app/config.h"
#include "desktop/tests/gtk_test_support.h"

namespace tovlane::desktop {
namespace {

using namespace std::chrono_literals;
using testing::run_script;
using testing::spin_for;
using testing::spin_until;
using testing::wait_for_bridge;

// The labels of the entries of each context menu on screen.
std::vector<std::vector<std::string>> menus_shown() {
  std::vector<std::vector<std::string>> menus;
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window != nullptr; window = window->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window->data));
    if (!gtk_widget_get_visible(GTK_WIDGET(window->data)) || child == nullptr || !GTK_IS_MENU(child)) continue;
    std::vector<std::string> labels;
    GList* entries = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* entry = entries; entry != nullptr; entry = entry->next) {
      GtkWidget* item = GTK_WIDGET(entry->data);
      if (!gtk_widget_get_visible(item)) continue;
      const char* label = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_label(GTK_MENU_ITEM(item)) : nullptr;
      labels.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item) ? "---" : label != nullptr ? label : "?");
    }
    g_list_free(entries);
    menus.push_back(labels);
    gtk_menu_popdown(GTK_MENU(child));  // leaves no grab behind
  }
  g_list_free(windows);
  return menus;
}

class PageContextMenu : public testing::GtkAppTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_app(
        WebViewHost::Options{embedded_pages(), kSecurityPolicy, [](const std::string&) {}, true}, process_environment()));
    nlohmann::json item = {{"id", "5f0c7e1e-0d7a-4e6b-9b59-2f8f2c1d3a10"}, {"title", "Pay rent"},
                           {"description", nullptr}, {"pinned", true}, {"actions", nlohmann::json::array()},
                           {"notes", nlohmann::json::array()}};
    answer("snapshot", {{"items", {item}},
                        {"snoozed", nlohmann::json::array()},
                        {"completedCount", 0},
                        {"contexts", {{{"id", nullptr}, {"name", "Home"}, {"colour", "orange"}}}},
                        {"activeContextId", nullptr},
                        {"switchedByHand", false},
                        {"newItems", {{"placement", "bottom"}, {"pinned", false}}}});
    answer("window_grows_up", false);
    commands.add("set_mode", Runs::main, [this](App&, const Call& call) -> CommandResult {
      modes.push_back(testing::args_of(call).value("mode", ""));
      return JsonText::null();
    });

    ASSERT_NO_FATAL_FAILURE(open("main", false, 860));
    view = host->view("main");
  }

  // The panel page in a window labelled `label`: undecorated as the floating
  // panel is, or an ordinary window as the settings are.
  void open(const std::string& label, bool decorated, int x) {
    WindowSpec spec;
    spec.label = label;
    spec.page = "index.html";
    spec.title = "Tovlane " + label;
    spec.inner_size = {360, 200};
    spec.decorated = decorated;
    ASSERT_TRUE(windows->create_window(spec).ok());
    WebKitWebView* shown = host->view(label);
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(shown))), x, 300);
    ASSERT_TRUE(wait_for_bridge(shown));
    ASSERT_TRUE(spin_until([&] { return mode(shown) == "glance"; }));
    ASSERT_EQ(run_script(shown, "window.__menus = 0; document.addEventListener('contextmenu', () => { "
                                "window.__menus++; }, true); return true;"),
              true);
  }

  void answer(const std::string& name, const nlohmann::json& reply) {
    commands.add(name, Runs::main, [reply](App&, const Call&) -> CommandResult { return JsonText::of(reply); });
  }

  static nlohmann::json mode(WebKitWebView* shown) {
    return run_script(shown, "return document.querySelector('[data-mode]')?.dataset.mode;");
  }

  // The centre of the first element that `selector` finds in `shown`.
  static GdkPoint centre_of(WebKitWebView* shown, const std::string& selector) {
    nlohmann::json at =
        run_script(shown, "const r = document.querySelector(" + nlohmann::json(selector).dump() +
                              ")?.getBoundingClientRect(); return r ? [r.x + r.width / 2, r.y + r.height / 2] : null;");
    EXPECT_TRUE(at.is_array()) << selector;
    return at.is_array() ? GdkPoint{at[0].get<int>(), at[1].get<int>()} : GdkPoint{0, 0};
  }

  // A press and release of the right button at `at` through the view's own
  // event handling; returns once the page has seen the context-menu event
  // and WebKit has had its turn to show a menu.
  static void right_click(WebKitWebView* shown, GdkPoint at) {
    const int before = run_script(shown, "return window.__menus;").get<int>();
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shown));
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    int origin_x = 0;
    int origin_y = 0;
    gdk_window_get_origin(window, &origin_x, &origin_y);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(window));
      event->button.send_event = TRUE;
      event->button.time = GDK_CURRENT_TIME;
      event->button.x = at.x;
      event->button.y = at.y;
      event->button.x_root = origin_x + at.x;
      event->button.y_root = origin_y + at.y;
      event->button.button = GDK_BUTTON_SECONDARY;
      gdk_event_set_device(event, gdk_seat_get_pointer(seat));
      gtk_widget_event(GTK_WIDGET(shown), event);
      gdk_event_free(event);
    }
    ASSERT_TRUE(spin_until([&] { return run_script(shown, "return window.__menus;").get<int>() > before; }))
        << "the page saw no right-click";
    // The engine asks for its menu before it answers the next script.
    run_script(shown, "return true;");
    spin_for(300ms);
  }

  std::vector<std::string> modes;  // each set_mode's mode
  WebKitWebView* view = nullptr;
};

TEST_F(PageContextMenu, ARightClickOnARowOrTheBackgroundShowsNoMenuAndKeepsTheMode) {
  const size_t modes_before = modes.size();
  for (const std::string target : {"[data-mode] li", "[data-mode]"}) {
    SCOPED_TRACE(target);
    ASSERT_NO_FATAL_FAILURE(right_click(view, centre_of(view, target)));
    EXPECT_EQ(menus_shown(), std::vector<std::vector<std::string>>{});
    EXPECT_EQ(mode(view), "glance");
  }
  // The page may still report the glance it opened with (its report can
  // reach the host after the glance shows); any other mode is a change.
  const std::vector<std::string> since(modes.begin() + static_cast<std::ptrdiff_t>(modes_before), modes.end());
  EXPECT_TRUE(std::ranges::all_of(since, [](const std::string& reported) { return reported == "glance"; }))
      << "the page changed its mode: " << ::testing::PrintToString(since);
}

// The add field shows while the pointer is over the panel.
TEST_F(PageContextMenu, ATextFieldKeepsCutCopyPasteOutsideTheFloatingPanel) {
  ASSERT_NO_FATAL_FAILURE(open("settings", true, 100));
  struct Case {
    const char* label;
    std::vector<std::vector<std::string>> menus;
  };
  for (const Case& c : {Case{"main", {}}, Case{"settings", {{"Cu_t", "_Copy", "_Paste"}}}}) {
    SCOPED_TRACE(c.label);
    WebKitWebView* shown = host->view(c.label);
    app->events().emit("pointer", true);
    const std::string field = "input[aria-label=\"Add an item\"]";
    ASSERT_TRUE(spin_until([&] {
      return run_script(shown, "return document.querySelector('" + field + "')?.offsetParent != null;") == true;
    }));
    ASSERT_NO_FATAL_FAILURE(right_click(shown, centre_of(shown, field)));
    EXPECT_EQ(menus_shown(), c.menus);
  }
}

}  // namespace
}  // namespace tovlane::desktop
