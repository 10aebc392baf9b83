/*
 * Checks how nudge settings are worked out from a real list and how applying them changes the menu
 * items and the schedule. A test changes the list first and then calls the fixture's refresh,
 * because a list change alone does not reach the menu here. The results are read from three
 * places: the text of the current item, the check marks and the schedule. The wording of the text
 * is tested on its own, without an app.
 */
#include "desktop/panel/nudge_settings.h"

#include <gtest/gtest.h>

#include "desktop/panel/nudges.h"
#include "desktop/shell/testing/shell_fixture.h"

namespace tovlane::desktop {
namespace {

TEST(NudgeCurrentText, NamesTheContextAndItsInterval) {
  struct Case {
    std::uint32_t minutes;
    const char* text;
  };
  // 0 and 60 have wordings of their own. Other values are printed in minutes, so 90 does not
  // become an hour and a half.
  for (const Case& c : {Case{0, "Work: no nudges"}, Case{1, "Work: nudges about every 1 minutes"},
                        Case{45, "Work: nudges about every 45 minutes"}, Case{60, "Work: nudges about every hour"},
                        Case{90, "Work: nudges about every 90 minutes"}}) {
    EXPECT_EQ(nudge_current_text(NudgeSettings{"Work", c.minutes, 15, true}), c.text);
  }
}

class NudgeSettingsTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    register_lists();
    // The fixed seed makes the random draws repeat from run to run.
    auto parts = nudge::submenu(app(), std::make_shared<MemorySoundPlayer>(), std::make_shared<SeededRandom>(11));
    ASSERT_TRUE(parts.ok());
    nudges_ = parts->nudges;
    // Applying settings looks the Nudges up in the app's state, so they must be registered before
    // the first refresh.
    app().state().manage(nudges_);
  }

  std::optional<NudgeSettings> settings() {
    std::optional<NudgeSettings> worked_out;
    // A fixed instant and zone keep the active context from depending on when and where the test
    // runs.
    with_list([&](Tovlane& list) { worked_out = nudge_settings(list, Timestamp::from_unix(1'900'000'000), zone_); });
    return worked_out;
  }

  // The argument is worked out first, and the list's lock is released again before the settings
  // are applied.
  void refresh() { apply_nudge_settings(app(), settings()); }

  // Makes a context with its own interval and switches to it by hand.
  void switch_to_context(const std::string& name, std::optional<std::uint32_t> minutes) {
    // Changes the list alone: the menu and the schedule keep their old state until the next
    // refresh.
    with_list([&](Tovlane& list) {
      Uuid id = *list.create_context(name);
      ASSERT_TRUE(list.set_context_nudge(id, minutes).ok());
      ASSERT_TRUE(list.enqueue(model::CommandTarget::preferences(),
                               model::SwitchContext{id, std::nullopt})
                      .ok());
    });
  }

  // In menu order: off, 15, 30, 60. A mark in the second place therefore means 15 minutes.
  std::vector<bool> interval_marks() {
    std::vector<bool> marks;
    for (const IntervalItem& interval : nudges_->interval_items()) marks.push_back(interval.item->is_checked());
    return marks;
  }

  // Returns a copy made under the schedule's lock, which is released at the end of the statement.
  // A copy taken earlier can so be compared with the state after a refresh.
  NudgeSchedule schedule() { return **nudges_->schedule().lock(); }

  FixedOffsetZone zone_;
  std::shared_ptr<Nudges> nudges_;
};

TEST_F(NudgeSettingsTest, TheDefaultContextFollowsTheListWideInterval) {
  // The first 15 is the active context's interval and the second the list-wide one. They agree
  // because this context follows the list.
  EXPECT_EQ(settings(), (NudgeSettings{"Home", 15, 15, true}));
  refresh();
  EXPECT_EQ(nudges_->current_item().text(), "Home: nudges about every 15 minutes");
  EXPECT_EQ(interval_marks(), (std::vector<bool>{false, true, false, false}));
  EXPECT_TRUE(nudges_->sound_item().is_checked());
  EXPECT_TRUE(schedule().sound);
  EXPECT_EQ(schedule().minutes, 15u);
  EXPECT_TRUE(schedule().due.has_value());
}

TEST_F(NudgeSettingsTest, MarksFollowTheListWideIntervalNotTheActiveContexts) {
  // The two intervals differ on purpose: the mark must sit at 30, while the text and the schedule
  // follow the context's 60.
  with_list([](Tovlane& list) { ASSERT_TRUE(list.set_nudge_interval(30).ok()); });
  switch_to_context("Work", 60);
  refresh();
  EXPECT_EQ(nudges_->current_item().text(), "Work: nudges about every hour");
  EXPECT_EQ(interval_marks(), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(schedule().minutes, 60u);
}

TEST_F(NudgeSettingsTest, AnIntervalOfNoItemLeavesEveryIntervalUnchecked) {
  with_list([](Tovlane& list) { ASSERT_TRUE(list.set_nudge_interval(45).ok()); });
  refresh();
  EXPECT_EQ(nudges_->current_item().text(), "Home: nudges about every 45 minutes");
  EXPECT_EQ(interval_marks(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(NudgeSettingsTest, AContextWithoutNudgesSchedulesNothing) {
  // Puts a due time in the schedule first; without it, the missing due time below would not show
  // that the switch cleared one.
  refresh();
  switch_to_context("Quiet", 0);
  refresh();
  EXPECT_EQ(nudges_->current_item().text(), "Quiet: no nudges");
  EXPECT_FALSE(schedule().due.has_value());
  EXPECT_EQ(schedule().minutes, 0u);
}

TEST_F(NudgeSettingsTest, ARefreshKeepsThePendingNudgeUnlessTheIntervalChanges) {
  refresh();
  const auto first = schedule().due;
  ASSERT_TRUE(first);
  // A sound change leaves the minutes at 15 with a due time already set, so the refresh updates
  // the sound and draws no new time. The change to 60 further down does cause a draw.
  with_list([](Tovlane& list) { ASSERT_TRUE(list.set_nudge_sound(false).ok()); });
  refresh();
  EXPECT_EQ(schedule().due, first);
  EXPECT_FALSE(schedule().sound);

  with_list([](Tovlane& list) { ASSERT_TRUE(list.set_nudge_interval(60).ok()); });
  refresh();
  EXPECT_EQ(schedule().minutes, 60u);
  EXPECT_NE(schedule().due, first);
}

TEST_F(NudgeSettingsTest, NothingWorkedOutLeavesMenuAndScheduleAsTheyWere) {
  refresh();
  const NudgeSchedule before = schedule();
  apply_nudge_settings(app(), std::nullopt);
  EXPECT_EQ(nudges_->current_item().text(), "Home: nudges about every 15 minutes");
  EXPECT_EQ(interval_marks(), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(schedule().due, before.due);
}

TEST_F(NudgeSettingsTest, AFailingQueryWorksOutNothing) {
  // The lock itself still works, so the empty result comes from a failing query and not from a
  // failure to take the list.
  break_database(folder() / "tovlane.db");
  EXPECT_EQ(settings(), std::nullopt);
}

}  // namespace
}  // namespace tovlane::desktop
