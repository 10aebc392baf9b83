// The panel page in a real WebKitGTK view: keys and pasted text reach it as
// they do in the app.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "desktop/app/config.h"
#include "desktop/framework/bridge.h"
#include "desktop/framework/command_table.h"
#include "desktop/framework/gtk/glib_main_thread.h"
#include "desktop/framework/gtk/gtk_window_system.h"
#include "desktop/framework/gtk/web_view_host.h"
#include "desktop/tests/drag_source.h"
#include "desktop/tests/gtk_test_support.h"

namespace tovlane::desktop {
namespace {

using testing::run_script;
using testing::spin_until;
using testing::wait_for_bridge;

const char* const kItemId = "5f0c7e1e-0d7a-4e6b-9b59-2f8f2c1d3a10";

// A list of one pinned item, as the host's snapshot command answers.
nlohmann::json one_pinned_item() {
  nlohmann::json item = {{"id", kItemId}, {"title", "Pay rent"}, {"description", nullptr}, {"pinned", true},
                         {"actions", nlohmann::json::array()}, {"notes", nlohmann::json::array()}};
  return {{"items", {item}},
          {"snoozed", nlohmann::json::array()},
          {"completedCount", 0},
          {"contexts", {{{"id", nullptr}, {"name", "Home"}, {"colour", "orange"}}}},
          {"activeContextId", nullptr},
          {"switchedByHand", false},
          {"newItems", {{"placement", "bottom"}, {"pinned", false}}}};
}

class PanelPageInWebKit : public testing::GtkAppTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_app(
        WebViewHost::Options{embedded_pages(), kSecurityPolicy, [](const std::string&) {}, true}, process_environment()));
    answer("snapshot", one_pinned_item());
    answer("window_grows_up", false);
    answer("set_mode", nullptr);
    answer("complete_item", nullptr);
    commands.add("add_item", Runs::main, [this](App&, const Call& call) -> CommandResult {
      added.push_back(testing::args_of(call));
      return JsonText::of(kItemId);
    });
    commands.add("reopen_item", Runs::main, [this](App&, const Call& call) -> CommandResult {
      reopened.push_back(testing::args_of(call).value("id", ""));
      return JsonText::null();
    });

    WindowSpec spec;
    spec.label = "main";
    spec.page = "index.html";
    spec.title = "Tovlane";
    spec.visible = true;
    spec.inner_size = {360, 200};
    ASSERT_TRUE(windows->create_window(spec).ok());
    view = host->view("main");
    // Away from the corner where other display tests' windows appear.
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))), 860, 480);
    ASSERT_TRUE(wait_for_bridge(view));
    ASSERT_TRUE(spin_until([&] { return script("return document.querySelector('[data-mode]')?.dataset.mode;") == "glance"; }));
    // The pointer is over the panel: the add field shows.
    app->events().emit("pointer", true);
    ASSERT_TRUE(spin_until([&] { return script("return !!document.querySelector('input:not([hidden] *)');") == true; }));
  }

  void answer(const std::string& name, const nlohmann::json& reply) {
    commands.add(name, Runs::main, [reply](App&, const Call&) -> CommandResult { return JsonText::of(reply); });
  }

  nlohmann::json script(const std::string& body) { return run_script(view, body); }

  // A key press and release through the web view's own key handling.
  void press(guint keyval, GdkModifierType modifiers) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)), keyval, &keys,
                                      &count);
    ASSERT_GT(count, 0);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->key.window = GDK_WINDOW(g_object_ref(window));
      event->key.send_event = TRUE;
      event->key.time = GDK_CURRENT_TIME;
      event->key.state = modifiers;
      event->key.keyval = keyval;
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
      gtk_widget_event(GTK_WIDGET(view), event);
      gdk_event_free(event);
    }
    g_free(keys);
  }

  std::vector<std::string> reopened;  // the id of each reopen_item
  std::vector<nlohmann::json> added;  // arguments of each add_item
  WebKitWebView* view = nullptr;
};

// Offers Undo for `id` as the wheel page does, and waits for the Undo button.
void offer_undo(App& app, WebKitWebView* view, const std::string& id) {
  app.events().emit("item-completed", {{"id", id}, {"title", "Pay rent"}});
  ASSERT_TRUE(spin_until([&] {
    return run_script(view, "return document.querySelector('[aria-keyshortcuts]') !== null;") == true;
  }));
}

TEST_F(PanelPageInWebKit, CtrlZReachesThePageAndTakesTheUndoOffer) {
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // Ctrl+Shift+Z leaves the first offer alone; the second offer replaces it,
  // and Ctrl+Z takes that one.
  ASSERT_NO_FATAL_FAILURE(offer_undo(*app, view, "first-offer"));
  press(GDK_KEY_z, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  ASSERT_NO_FATAL_FAILURE(offer_undo(*app, view, kItemId));
  press(GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_TRUE(spin_until([&] { return !reopened.empty(); }));
  EXPECT_EQ(reopened, std::vector<std::string>{kItemId});
}

TEST_F(PanelPageInWebKit, PastedEmojiStopAtTheTitleLimitWithoutSplittingOne) {
  std::string emoji;
  for (int i = 0; i < 150; ++i) emoji += "\xF0\x9F\x8E\x89";  // U+1F389, two UTF-16 units
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), emoji.c_str(), -1);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  ASSERT_EQ(script(R"(document.querySelector('input[aria-label="Add an item"]').focus(); return true;)"), true);
  webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE);

  nlohmann::json value;
  EXPECT_TRUE(spin_until([&] {
    value = script(R"(const v = document.querySelector('input[aria-label="Add an item"]').value;
                      return {length: v.length, whole: v.isWellFormed()};)");
    return value.value("length", 0) > 0;
  }));
  EXPECT_EQ(value, (nlohmann::json{{"length", 200}, {"whole", true}}));
}

// A link dragged from a window of another kind, as a browser offers one.
TEST_F(PanelPageInWebKit, ALinkDraggedFromAnotherWindowAddsAnItem) {
  testing::DragSource source(1160, 120, {{"text/uri-list", "https://example.org/guide\r\n"}});
  ASSERT_TRUE(testing::drag_and_drop(source, view, 150, 60));

  EXPECT_TRUE(spin_until([&] { return !added.empty(); }));
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], (nlohmann::json{{"title", "https://example.org/guide"},
                                      {"description", "https://example.org/guide"}}));
}

}  // namespace
}  // namespace tovlane::desktop
