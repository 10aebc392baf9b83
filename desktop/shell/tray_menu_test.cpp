/*
 * Builds the whole status-bar menu on the in-memory platform and clicks its entries, so that a
 * choice runs through the real handler down to a real list. The fixture repeats the start-up
 * order, because building the tray relies on parts registered before it. Effects are then read
 * where they land: recorded events, the list's preferences, the check marks, the sync client's
 * wake-ups, the windows and the exit codes. Failure cases cover a refused menu item, a poisoned
 * list and ids without an action.
 */
#include "desktop/shell/tray_menu.h"

#include <gtest/gtest.h>

#include <atomic>

#include "desktop/commands/testing/stub_account_client.h"
#include "desktop/panel/nudge_settings.h"
#include "desktop/panel/nudges.h"
#include "desktop/panel/open_at_login.h"
#include "desktop/panel/testing/memory_toggle_shortcut.h"
#include "desktop/shell/menu_handler.h"
#include "desktop/shell/testing/shell_fixture.h"
#include "desktop/updates/update_menu.h"

namespace tovlane::desktop {
namespace {

using Event = RecordingEmitter::Event;

// Stands in for the sync client and counts the wake-ups that follow a list change from the menu.
class CountingClient : public testing::StubAccountClient {
 public:
  void wake() override { ++wakes; }
  std::atomic<int> wakes{0};
};

// One line per entry: "id|text|kind", submenus indented by two spaces.
void describe(const std::vector<MenuEntry>& entries, const std::string& indent, std::vector<std::string>& out) {
  // Turns the menu into text so that one comparison covers order, ids, labels and states. A
  // submenu's entries come right after its title, two spaces deeper; what is neither an item nor a
  // submenu is a separator.
  for (const MenuEntry& entry : entries) {
    if (const auto* item = std::get_if<std::shared_ptr<MenuItem>>(&entry)) {
      // A check item shows its state in place of the word "item", so a mark on the wrong entry
      // changes the line.
      std::string kind = (*item)->is_check_item() ? ((*item)->is_checked() ? "[x]" : "[ ]") : "item";
      if (!(*item)->is_enabled()) kind += " disabled";
      out.push_back(indent + (*item)->id() + "|" + (*item)->text() + "|" + kind);
    } else if (const auto* sub = std::get_if<std::shared_ptr<Submenu>>(&entry)) {
      out.push_back(indent + "submenu|" + (*sub)->title());
      describe((*sub)->entries(), indent + "  ", out);
    } else {
      out.push_back(indent + "---");
    }
  }
}

class TrayTest : public testing::ShellTest {
 protected:
  // What the start-up hook does around build_tray.
  void build() {
    register_lists();
    app().state().manage(testing::memory_toggle_shortcut());
    // The type is given explicitly because the menu handler looks the client up as AccountClient,
    // not as the counting class.
    app().state().manage<AccountClient>(client_);
    auto nudges = nudge::submenu(app(), std::make_shared<MemorySoundPlayer>(), std::make_shared<SeededRandom>(3));
    ASSERT_TRUE(nudges.ok()) << nudges.error();
    app().state().manage(nudges->nudges);
    // Needs both the lists and the Nudges registered. It sets the text and the marks from the
    // list, so the menu already shows the state in force when the tray is built.
    refresh();
    auto login = login::menu_item(app(), std::make_shared<MemoryLoginItems>());
    ASSERT_TRUE(login.ok());
    auto update = updates::menu_item(app());
    ASSERT_TRUE(update.ok());
    auto built = build_tray(app(), nudges->submenu, *login, *update);
    ASSERT_TRUE(built.ok()) << built.error();
  }

  void refresh() {
    std::optional<NudgeSettings> settings;
    // The settings are worked out with the list held and applied after its release, the same order
    // as in the menu handler.
    with_list([&](Tovlane& list) { settings = nudge_settings(list); });
    apply_nudge_settings(app(), settings);
  }

  std::vector<std::string> menu() {
    // There is a status item to read just after a successful build, so call build() first.
    std::vector<std::string> lines;
    describe(bar_->status_item()->menu, "", lines);
    return lines;
  }

  model::Preferences preferences() {
    // Copied out while the list is held. After poison_lists() the lock fails and with it the test,
    // so this is of no use there.
    model::Preferences read;
    with_list([&](Tovlane& list) { read = *list.preferences(); });
    return read;
  }

  bool checked(const std::string& id) { return bar_->item(id)->is_checked(); }

  std::shared_ptr<CountingClient> client_ = std::make_shared<CountingClient>();
};

TEST_F(TrayTest, BuildsTheItemWithItsSevenEntriesInOrder) {
  build();
  auto item = bar_->status_item();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, "tovlane");
  EXPECT_EQ(item->tooltip, "Tovlane");
  // The seven entries are the lines without indentation, the separator between "open-at-login" and
  // "update" included. The indented lines belong to the Nudges submenu.
  EXPECT_EQ(menu(), (std::vector<std::string>{
                        "toggle|Show or hide  Shift+Super+Space|item",
                        "contexts|Settings\u2026|item",
                        "submenu|Nudges",
                        "  nudge-current|Home: nudges about every 15 minutes|item disabled",
                        "  ---",
                        "  nudge-heading|Default interval|item disabled",
                        "  nudge-off|Off|[ ]",
                        "  nudge-15|About every 15 minutes|[x]",
                        "  nudge-30|About every 30 minutes|[ ]",
                        "  nudge-60|About every hour|[ ]",
                        "  ---",
                        "  nudge-sound|Play a sound|[x]",
                        "  nudge-now|Nudge now|item",
                        "open-at-login|Open at login|[ ]",
                        "---",
                        "update|Check for updates\u2026|item",
                        "quit|Quit Tovlane|item",
                    }));
}

TEST_F(TrayTest, ALaterShortcutChangeRenamesTheToggleItem) {
  build();
  // The menu is not built again: the shortcut keeps hold of its item and changes the text in
  // place.
  ASSERT_TRUE(app().state().state<ToggleShortcut>().set(std::string("alt+KeyK")).ok());
  EXPECT_EQ(bar_->item("toggle")->text(), "Show or hide  Alt+K");
}

TEST_F(TrayTest, TheFirstFailureEndsTheBuildingWithNoItem) {
  register_lists();
  app().state().manage(testing::memory_toggle_shortcut());
  // Makes the next menu item fail, which is the toggle item, the first one the tray asks for. The
  // null parts passed below are not used, since building ends before the menu is put together.
  bar_->fail_next("menu item refused");
  auto built = build_tray(app(), nullptr, nullptr, nullptr);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error(), "menu item refused");
  EXPECT_FALSE(bar_->status_item());
}

TEST_F(TrayTest, PlainEntriesDoTheirOneThing) {
  build();
  ASSERT_TRUE(bar_->click("toggle"));
  EXPECT_EQ(events(), (std::vector<Event>{{"toggle-hidden", "null"}}));

  // The entry with the id "contexts" is the one labelled Settings, hence the settings window.
  ASSERT_TRUE(bar_->click("contexts"));
  EXPECT_TRUE(memory_.windows.window("settings").has_value());

  ASSERT_TRUE(bar_->click("open-at-login"));
  EXPECT_TRUE(checked("open-at-login"));
  ASSERT_TRUE(bar_->click("open-at-login"));
  EXPECT_FALSE(checked("open-at-login"));

  EXPECT_TRUE(exit_->codes().empty());
  // The exit registered by the fixture records the code. Without a registered one, the handler
  // would end the test process itself.
  ASSERT_TRUE(bar_->click("quit"));
  EXPECT_EQ(exit_->codes(), std::vector<int>{0});
}

TEST_F(TrayTest, NudgeNowOnlyTellsThePages) {
  build();
  std::optional<MonotonicClock::Instant> due_before;
  {
    // The inner block gives the schedule's lock back before the click, so the handler does not run
    // while the test holds it.
    auto schedule = app().state().state<Nudges>().schedule().lock();
    due_before = (*schedule)->due;
  }
  ASSERT_TRUE(bar_->click("nudge-now"));
  EXPECT_EQ(events(), (std::vector<Event>{{"nudge-due", R"({"forced":true})"}}));
  EXPECT_EQ(client_->wakes, 0);
  // Unchanged preferences, no wake-up and the same due time show that a nudge on demand neither
  // edits the list nor moves the planned nudge.
  EXPECT_EQ(preferences(), model::Preferences::defaults());
  auto schedule = app().state().state<Nudges>().schedule().lock();
  EXPECT_EQ((*schedule)->due, due_before);
}

TEST_F(TrayTest, AnIntervalChoiceChangesTheListAndMovesTheMark) {
  build();
  // One click goes the whole way: the list takes 30, the pages are told, and the refresh moves the
  // mark from 15 and rewrites the current text.
  ASSERT_TRUE(bar_->click("nudge-30"));
  EXPECT_EQ(preferences().nudge_minutes, 30u);
  EXPECT_EQ(events(), (std::vector<Event>{{"items-changed", "null"}}));
  EXPECT_TRUE(checked("nudge-30"));
  EXPECT_FALSE(checked("nudge-15"));
  EXPECT_EQ(bar_->item("nudge-current")->text(), "Home: nudges about every 30 minutes");
}

TEST_F(TrayTest, ChoosingTheIntervalInForceStillRefreshesAndTellsThePages) {
  build();
  // The click unchecks the item; the refresh puts the mark back.
  ASSERT_TRUE(bar_->click("nudge-15"));
  EXPECT_EQ(events(), (std::vector<Event>{{"items-changed", "null"}}));
  // The handler asks whether setting the interval succeeded, not whether the value differs, so 15
  // over 15 still wakes the client.
  EXPECT_EQ(client_->wakes, 1);
  EXPECT_TRUE(checked("nudge-15"));
}

TEST_F(TrayTest, TheSoundChoiceTogglesTheListsSound) {
  build();
  // The sound starts switched on, so the first click turns it off and the second turns it on
  // again. List and mark are compared after both.
  ASSERT_TRUE(bar_->click("nudge-sound"));
  EXPECT_FALSE(preferences().nudge_sound);
  EXPECT_FALSE(checked("nudge-sound"));
  ASSERT_TRUE(bar_->click("nudge-sound"));
  EXPECT_TRUE(preferences().nudge_sound);
  EXPECT_TRUE(checked("nudge-sound"));
}

TEST_F(TrayTest, AfterThePoisoningNudgeChoicesChangeNothingAndKeepTheMarksInForce) {
  build();
  // Comes after build(), which needs a working lock. From here on the list cannot be read, so the
  // checks go by events, wake-ups and marks. A click flips its item before the handler runs, and
  // the failed lock then makes the handler restore the marks of 15 minutes and sound on.
  poison_lists();
  ASSERT_TRUE(bar_->click("nudge-60"));
  ASSERT_TRUE(bar_->click("nudge-sound"));
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(client_->wakes, 0);
  EXPECT_TRUE(checked("nudge-15"));
  EXPECT_FALSE(checked("nudge-60"));
  EXPECT_TRUE(checked("nudge-sound"));
}

TEST_F(TrayTest, IdsOutsideTheMenuDoNothing) {
  build();
  // The handler is called directly because the first two ids belong to disabled entries and the
  // third to none. They match no branch and yield no nudge action.
  on_tray_menu(app(), "nudge-heading");
  on_tray_menu(app(), "nudge-current");
  on_tray_menu(app(), "something-else");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(preferences(), model::Preferences::defaults());
}

}  // namespace
}  // namespace tovlane::desktop
