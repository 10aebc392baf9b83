/*
 * Checks the range of drawn due times, the mapping of menu ids to actions, and the restoring of
 * check marks. The menu tests build the real submenu over an in-memory app and register its state,
 * since the sound action looks it up there. Fixed seeds make the draws the same on each run.
 */
#include "desktop/panel/nudges.h"

#include <gtest/gtest.h>

#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

using namespace std::chrono_literals;

TEST(NextDue, NoIntervalMeansNoNudge) {
  SeededRandom random(1);
  EXPECT_EQ(nudge::next_due(0, random, MonotonicClock::Instant{}), std::nullopt);
}

TEST(NextDue, DrawsBetweenHalfAndOneAndAHalfIntervals) {
  SeededRandom random(2);
  const MonotonicClock::Instant now{};
  for (int draw = 0; draw < 1000; ++draw) {
    auto due = nudge::next_due(15, random, now);
    ASSERT_TRUE(due);
    // 15 minutes are 900 seconds: half is 450, which can be drawn, and one and a half times is
    // 1350, which cannot.
    EXPECT_GE(*due - now, 450s);
    EXPECT_LT(*due - now, 1350s);
  }
}

class NudgeMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manage_status_bar(memory_.app, std::make_shared<MemoryStatusBar>(memory_.main_thread));
    auto parts = nudge::submenu(memory_.app, std::make_shared<MemorySoundPlayer>(), std::make_shared<SeededRandom>(4));
    ASSERT_TRUE(parts.ok());
    nudges_ = parts->nudges;
    memory_.app.state().manage(nudges_);
  }

  std::optional<NudgeAction> action(std::string_view id) { return nudge::menu_action(memory_.app, id); }

  testing::MemoryApp memory_;
  std::shared_ptr<Nudges> nudges_;
};

TEST_F(NudgeMenuTest, MapsTheSubmenusIds) {
  EXPECT_EQ(action("nudge-off"), NudgeAction(SetInterval{0}));
  EXPECT_EQ(action("nudge-15"), NudgeAction(SetInterval{15}));
  EXPECT_EQ(action("nudge-30"), NudgeAction(SetInterval{30}));
  EXPECT_EQ(action("nudge-60"), NudgeAction(SetInterval{60}));
  EXPECT_EQ(action("nudge-now"), NudgeAction(NudgeNow{}));
  // The first two are items of the submenu, but they carry no action.
  for (std::string_view other : {"nudge-current", "nudge-heading", "quit", ""}) EXPECT_EQ(action(other), std::nullopt);
}

TEST_F(NudgeMenuTest, TheSoundChoiceIsTheOppositeOfTheSchedules) {
  EXPECT_EQ(action("nudge-sound"), NudgeAction(SetSound{true}));
  (*nudges_->schedule().lock())->sound = true;
  EXPECT_EQ(action("nudge-sound"), NudgeAction(SetSound{false}));
  // The exception unwinds while the lock is held, which poisons the schedule, so the next lock
  // yields nothing and the answer falls back to off.
  try {
    auto held = nudges_->schedule().lock();
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(action("nudge-sound"), NudgeAction(SetSound{false}));
}

// Index 2 is the 30-minute item and index 0 is "nudge-off", so the flips below imitate a click on
// another interval whose action then failed.
TEST_F(NudgeMenuTest, RestoringPutsBackTheMarksLastShown) {
  nudges_->show_marks(memory_.app, NudgeMarks{30, true});
  nudges_->interval_items()[2].item->set_checked(false);  // a click flipped it
  nudges_->interval_items()[0].item->set_checked(true);
  nudges_->restore_marks(memory_.app);
  std::vector<bool> marks;
  for (const IntervalItem& interval : nudges_->interval_items()) marks.push_back(interval.item->is_checked());
  EXPECT_EQ(marks, (std::vector<bool>{false, false, true, false}));
  EXPECT_TRUE(nudges_->sound_item().is_checked());
}

}  // namespace
}  // namespace tovlane::desktop
