// The status-bar menu as a real GtkMenu under an Ayatana AppIndicator. The
// session has no StatusNotifierWatcher, so the indicator shows nothing; the
// menu is built and driven all the same.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include "desktop/app/commands.h"
#include "desktop/framework/gtk/glib_main_thread.h"
#include "desktop/framework/gtk/gtk_status_bar.h"
#include "desktop/framework/memory/memory_window_system.h"
#include "desktop/framework/memory/recording_app_exit.h"
#include "desktop/framework/memory/recording_emitter.h"
#include "desktop/panel/nudge_settings.h"
#include "desktop/panel/nudges.h"
#include "desktop/panel/open_at_login.h"
#include "desktop/panel/testing/memory_toggle_shortcut.h"
#include "desktop/shell/tray_menu.h"
#include "desktop/state/lists.h"
#include "desktop/state/open_list.h"
#include "desktop/tests/gtk_test_support.h"
#include "desktop/updates/update_menu.h"

namespace tovlane::desktop {
namespace {

using Event = RecordingEmitter::Event;
using namespace std::chrono_literals;

// Turns a menu entry into one comparable string: a separator gives "---", and a check item gives
// its label plus its mark, so an unchecked "Off" reads "Off [ ]". The separator test comes first
// because GTK's separator is itself a menu item and would otherwise be asked for a label.
std::string label_of(GtkWidget* widget) {
  if (GTK_IS_SEPARATOR_MENU_ITEM(widget)) return "---";
  const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
  // GTK may return null for an entry without a label, and a std::string cannot be built from null.
  std::string text = label != nullptr ? label : "";
  if (GTK_IS_CHECK_MENU_ITEM(widget))
    text += gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) ? " [x]" : " [ ]";
  return text;
}

// The widgets come back in menu order and stay owned by the menu, so the pointers last only as
// long as their entries do. The list cells belong to the caller; g_list_free releases those and
// not the widgets.
std::vector<GtkWidget*> children_of(GtkWidget* menu) {
  std::vector<GtkWidget*> widgets;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* child = children; child != nullptr; child = child->next) widgets.push_back(GTK_WIDGET(child->data));
  g_list_free(children);
  return widgets;
}

std::vector<std::string> labels_of(GtkWidget* menu) {
  std::vector<std::string> labels;
  for (GtkWidget* widget : children_of(menu)) labels.push_back(label_of(widget));
  return labels;
}

class TrayMenuDisplay : public ::testing::Test {
 protected:
  // The order matters: the list is opened first because refresh_with reads it through lists_, and
  // the marks are brought in line with the stored settings before build_tray puts the submenu into
  // the tray. A fatal failure here keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display: run inside scripts/desktop-session";
    main_thread_ = make_glib_main_thread();
    app_ = std::make_unique<App>(App::Parts{*main_thread_, workers_, events_, windows_,
                                            [](const char*) -> std::optional<std::string> { return std::nullopt; },
                                            "app.tovlane"});
    // The random suffix gives each test a folder of its own, so none starts from settings another
    // has stored.
    folder_ = std::filesystem::temp_directory_path() / ("tovlane-tray-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder_);
    auto facade = memory_list_opener()(folder_ / "tovlane.db");
    ASSERT_TRUE(facade.ok()) << facade.error();
    lists_ = std::make_shared<Lists>(Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(*facade))});

    // What the start-up hook does, in its order.
    bar_ = std::make_shared<GtkStatusBar>(*main_thread_);
    manage_status_bar(*app_, bar_);
    manage_app_exit(*app_, exit_);
    auto nudges = nudge::submenu(*app_, std::make_shared<MemorySoundPlayer>());
    ASSERT_TRUE(nudges.ok()) << nudges.error();
    app_->state().manage(nudges->nudges);
    // An empty change: it only carries the stored settings over to the nudge entries. It works
    // before the list is managed by the app because refresh_with locks the fixture's own lists_.
    refresh_with([](Tovlane&) {});
    app_->state().manage(lists_);
    app_->state().manage(testing::memory_toggle_shortcut());
    auto login = login::menu_item(*app_, std::make_shared<MemoryLoginItems>());
    ASSERT_TRUE(login.ok());
    auto update = updates::menu_item(*app_);
    ASSERT_TRUE(update.ok());
    auto built = build_tray(*app_, nudges->submenu, *login, *update);
    ASSERT_TRUE(built.ok()) << built.error();
    ASSERT_NE(bar_->menu(), nullptr);
    testing::spin_for(100ms);  // lets the indicator look for a watcher
  }

  void TearDown() override {
    // With an error code, a failed removal is ignored instead of throwing out of the teardown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // A page command's pattern: the change and the nudge settings under the
  // lock, the menu after its release.
  void refresh_with(const std::function<void(Tovlane&)>& change) {
    // Declared outside the inner block so that the settings outlive the lock. If the lock fails,
    // the assertion returns before the menu is touched.
    std::optional<NudgeSettings> settings;
    {
      auto list = lists_->list->lock();
      ASSERT_TRUE(list.ok());
      change(**list);
      settings = nudge_settings(**list);
    }
    apply_nudge_settings(*app_, settings);
  }

  // Looks the submenu up afresh at each call. Null means that no entry is labelled exactly
  // "Nudges"; callers pass the result straight on, so they need the menu that SetUp built.
  GtkWidget* nudges_menu() {
    for (GtkWidget* widget : children_of(GTK_WIDGET(bar_->menu())))
      if (label_of(widget) == "Nudges") return gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget));
    return nullptr;
  }

  // Compares the bare label without its mark, so "Off" finds the entry whether or not it is
  // checked. Separators become null and are passed over.
  GtkWidget* nudge_entry(const std::string& label) {
    for (GtkWidget* widget : children_of(nudges_menu())) {
      const char* text = GTK_IS_SEPARATOR_MENU_ITEM(widget) ? nullptr : gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
      if (text != nullptr && label == text) return widget;
    }
    ADD_FAILURE() << "no entry " << label;
    return nullptr;
  }

  // The user's click, as the indicator's menu delivers it.
  void click(const std::string& label) {
    // Activating a check item makes GTK flip its mark as well as run the handlers, as a real click
    // does. The loop then turns for 20 ms so that work queued by the click is done before a test
    // looks at the result.
    gtk_menu_item_activate(GTK_MENU_ITEM(nudge_entry(label)));
    testing::spin_for(20ms);
  }

  // Takes the list's lock itself, so it must not be called from inside a refresh_with change, nor
  // after a test has made the lock fail.
  std::uint32_t list_wide_minutes() {
    auto list = lists_->list->lock();
    return (*list)->preferences()->nudge_minutes;
  }

  // The app is built over the main thread, workers, emitter and window system. They are declared
  // before it so that they are destroyed after it.
  std::unique_ptr<QueuedMainThread> main_thread_;
  WorkerPool workers_{1};
  RecordingEmitter events_;
  MemoryWindowSystem windows_;
  std::unique_ptr<App> app_;
  std::shared_ptr<GtkStatusBar> bar_;
  // Records exit codes instead of ending the test process, so "Quit Tovlane" can be clicked and
  // checked.
  std::shared_ptr<RecordingAppExit> exit_ = std::make_shared<RecordingAppExit>();
  std::shared_ptr<Lists> lists_;
  std::filesystem::path folder_;
};

TEST_F(TrayMenuDisplay, TheRealMenuHoldsTheEntriesInOrder) {
  EXPECT_EQ(labels_of(GTK_WIDGET(bar_->menu())),
            (std::vector<std::string>{"Show or hide  Shift+Super+Space", "Settings\u2026", "Nudges",
                                      "Open at login [ ]", "---", "Check for updates\u2026", "Quit Tovlane"}));
  // Later tests address these entries by position: 3 is "Off", 4 to 6 are the intervals of 15, 30
  // and 60 minutes, and 8 is the sound. A new entry above them shifts those indices.
  EXPECT_EQ(labels_of(nudges_menu()),
            (std::vector<std::string>{"Home: nudges about every 15 minutes", "---", "Default interval", "Off [ ]",
                                      "About every 15 minutes [x]", "About every 30 minutes [ ]",
                                      "About every hour [ ]", "---", "Play a sound [x]", "Nudge now"}));
}

// Start-up keeps no handle of its own on the plain entries: the status item
// must, or their clicks go nowhere.
TEST_F(TrayMenuDisplay, EntriesNoFeatureKeepsStillAnswerTheirClicks) {
  auto entry = [&](const std::string& label) {
    for (GtkWidget* widget : children_of(GTK_WIDGET(bar_->menu())))
      if (label_of(widget) == label) return GTK_MENU_ITEM(widget);
    ADD_FAILURE() << "no entry " << label;
    // The cast gives both returns the same type, which the lambda's deduced return type requires.
    return static_cast<GtkMenuItem*>(nullptr);
  };
  gtk_menu_item_activate(entry("Settings\u2026"));
  click("Nudge now");
  gtk_menu_item_activate(entry("Quit Tovlane"));
  testing::spin_for(20ms);
  EXPECT_TRUE(windows_.has_window("settings"));
  // Comparing the whole event list also shows that opening the settings and quitting emitted
  // nothing.
  EXPECT_EQ(events_.events(), (std::vector<Event>{{"nudge-due", R"({"forced":true})"}}));
  EXPECT_EQ(exit_->codes(), std::vector<int>{0});
}

TEST_F(TrayMenuDisplay, TheItemShowsTheDefaultWindowIconFromTheUsersRuntimeFolder) {
  // No application is registered here, so the folder is named "tovlane".
  const auto icon = std::filesystem::path(g_get_user_runtime_dir()) / "tovlane" / "status-icon.png";
  ASSERT_TRUE(std::filesystem::is_regular_file(icon));
  GdkPixbuf* read = gdk_pixbuf_new_from_file(icon.c_str(), nullptr);
  // Fatal, because the size checks and the unref below need a real image.
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(read), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(read), 32);
  g_object_unref(read);
}

// In GTK 3, setting a check mark from code activates the item just as a click does, so the
// handlers must tell the two apart.
TEST_F(TrayMenuDisplay, MarksSetFromCodeFireNoMenuAction) {
  refresh_with([](Tovlane& list) {
    ASSERT_TRUE(list.set_nudge_interval(30).ok());
    ASSERT_TRUE(list.set_nudge_sound(false).ok());
  });
  testing::spin_for(50ms);
  EXPECT_EQ(labels_of(nudges_menu())[4], "About every 15 minutes [ ]");
  EXPECT_EQ(labels_of(nudges_menu())[5], "About every 30 minutes [x]");
  EXPECT_EQ(labels_of(nudges_menu())[8], "Play a sound [ ]");
  // A fired action would have set the interval back to 15 and told the pages.
  EXPECT_EQ(list_wide_minutes(), 30u);
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(TrayMenuDisplay, AnIntervalSetByAPageCommandMovesTheMarkWithoutAMenuAction) {
  CommandTable table = build_command_table();
  std::optional<std::string> reply;
  // The reply lambda writes to a local by reference, so that local is declared before the call. It
  // stays empty until the command answers; the later comparison with "ok null" therefore also
  // proves that an answer came.
  Call call{"set_nudge_interval", {{"nudgeMinutes", 30}}, "settings",
            Reply([&](bool ok, std::string json) { reply = (ok ? "ok " : "err ") + json; }), R"({"nudgeMinutes":30})"};
  ASSERT_TRUE(table.invoke(*app_, call));
  testing::spin_for(50ms);
  EXPECT_EQ(reply, "ok null");
  EXPECT_EQ(labels_of(nudges_menu())[0], "Home: nudges about every 30 minutes");
  EXPECT_EQ(labels_of(nudges_menu())[4], "About every 15 minutes [ ]");
  EXPECT_EQ(labels_of(nudges_menu())[5], "About every 30 minutes [x]");
  // A fired menu action would have set 15 again and told the pages a second time.
  EXPECT_EQ(list_wide_minutes(), 30u);
  EXPECT_EQ(events_.events(), (std::vector<Event>{{"items-changed", "null"}}));
}

TEST_F(TrayMenuDisplay, AClickChangesTheListAndTheMarksFollow) {
  click("About every hour");
  EXPECT_EQ(list_wide_minutes(), 60u);
  // Exactly one event: moving the marks after the click must not count as another click.
  EXPECT_EQ(events_.events(), (std::vector<Event>{{"items-changed", "null"}}));
  EXPECT_EQ(labels_of(nudges_menu())[4], "About every 15 minutes [ ]");
  EXPECT_EQ(labels_of(nudges_menu())[6], "About every hour [x]");
}

TEST_F(TrayMenuDisplay, AFailedClickLeavesTheMarksInForce) {
  try {
    // The exception leaves this scope while the lock is held, which makes later attempts to lock
    // the list fail. The clicks below then cannot store anything.
    auto list = lists_->list->lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  click("Off");  // GTK checks it; the failed action must take that back
  click("About every 15 minutes");  // GTK unchecks it
  // Before the clicks "Off" was unchecked and 15 minutes checked. Each click flips one of them, so
  // finding both as they were shows that each flip was undone.
  EXPECT_EQ(labels_of(nudges_menu())[3], "Off [ ]");
  EXPECT_EQ(labels_of(nudges_menu())[4], "About every 15 minutes [x]");
  EXPECT_TRUE(events_.events().empty());
}

}  // namespace
}  // namespace tovlane::desktop
