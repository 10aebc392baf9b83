#include "desktop/shell/clock_watch.h"

#include <gtest/gtest.h>

#include "core/model/change.h"
#include "core/model/command_target.h"
#include "desktop/panel/nudges.h"
#include "desktop/shell/testing/shell_fixture.h"

namespace tovlane::desktop {
namespace {

using Event = RecordingEmitter::Event;

// 2030-03-17T17:46:40Z.
constexpr std::int64_t kStart = 1'900'000'000;

const Event kItemsChanged{"items-changed", "null"};
const Event kForcedNudge{"nudge-due", R"({"forced":true})"};

class ClockWatchTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    register_lists();
    auto parts = nudge::submenu(app(), std::make_shared<MemorySoundPlayer>(), std::make_shared<SeededRandom>(5));
    ASSERT_TRUE(parts.ok());
    app().state().manage(parts->nudges);
  }

  // Work is scheduled until 17:47; Home, switched to by hand, holds until
  // then, when the schedule turns to Home as well.
  void work_until_1747_with_home_by_hand() {
    with_list([](Tovlane& list) {
      Uuid work = *list.create_context("Work");
      ASSERT_TRUE(list.schedule_context(work, {schedule::Window{{1, 2, 3, 4, 5, 6, 7}, "17:00", "17:47"}}).ok());
      ASSERT_TRUE(list.enqueue(model::CommandTarget::preferences(),
                               model::SwitchContext{std::nullopt, Timestamp::from_unix(kStart + 20)})
                      .ok());
    });
  }

  // Ten seconds on, then one tick.
  bool tick() {
    clock_->advance_seconds(10);
    return watch_.tick(app());
  }

  Uuid snoozed_until(std::int64_t seconds) {
    Uuid id;
    with_list([&](Tovlane& list) {
      id = *list.add("Water the plants", std::nullopt, true, std::nullopt);
      ASSERT_TRUE(list.snooze(id, Timestamp::from_unix(seconds)).ok());
    });
    return id;
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(Timestamp::from_unix(kStart));
  ClockWatch watch_{clock_, std::make_shared<FixedOffsetZone>(0)};
};

TEST_F(ClockWatchTest, TheFirstTickReportsNothingWhenNothingWoke) {
  snoozed_until(kStart - 60);  // woke before the thread started
  EXPECT_TRUE(tick());
  EXPECT_TRUE(events().empty());
}

TEST_F(ClockWatchTest, AnItemWakingBetweenTwoTicksIsReportedOnce) {
  snoozed_until(kStart + 15);
  EXPECT_TRUE(tick());
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(tick());
  EXPECT_EQ(events(), (std::vector<Event>{kItemsChanged, kForcedNudge}));
  EXPECT_TRUE(tick());
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(ClockWatchTest, AnItemWakingExactlyAtATickIsNotReportedAgain) {
  snoozed_until(kStart + 10);
  EXPECT_TRUE(tick());
  EXPECT_EQ(events(), (std::vector<Event>{kItemsChanged, kForcedNudge}));
  EXPECT_TRUE(tick());
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(ClockWatchTest, AScheduleChangeRefreshesTheNudgesAndTellsThePagesWithoutANudge) {
  with_list([](Tovlane& list) {
    Uuid work = *list.create_context("Work");
    // Every day from 17:47 (UTC here), a few ticks after the start.
    ASSERT_TRUE(list.schedule_context(work, {schedule::Window{{1, 2, 3, 4, 5, 6, 7}, "17:47", "23:00"}}).ok());
  });
  EXPECT_TRUE(tick());  // 17:46:50, Home: learns the context
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(tick());  // 17:47:00, Work
  EXPECT_EQ(events(), (std::vector<Event>{kItemsChanged}));
  EXPECT_EQ(app().state().state<Nudges>().current_item().text(), "Work: nudges about every 15 minutes");
  EXPECT_TRUE(tick());
  EXPECT_EQ(events().size(), 1u);
}

TEST_F(ClockWatchTest, ASwitchByHandEndingOnTheActiveContextTellsThePages) {
  work_until_1747_with_home_by_hand();
  EXPECT_TRUE(tick());  // 17:46:50, Home by hand
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(tick());  // 17:47:00, Home by the schedule
  EXPECT_EQ(events(), (std::vector<Event>{kItemsChanged}));
  EXPECT_TRUE(tick());
  EXPECT_EQ(events().size(), 1u);
}

// The switch is made after one tick and ends before the next, on the
// context that was active at the first.
TEST_F(ClockWatchTest, ASwitchByHandMadeAndEndedBetweenTwoTicksTellsThePages) {
  EXPECT_TRUE(tick());  // 17:46:50, Home
  work_until_1747_with_home_by_hand();
  EXPECT_TRUE(tick());  // 17:47:00, Home by the schedule again
  EXPECT_EQ(events(), (std::vector<Event>{kItemsChanged}));
  EXPECT_TRUE(tick());
  EXPECT_EQ(events().size(), 1u);
}

TEST_F(ClockWatchTest, TheFirstTickNeverCountsAContextChange) {
  with_list([](Tovlane& list) {
    Uuid work = *list.create_context("Work");
    ASSERT_TRUE(list.schedule_context(work, {schedule::Window{{1, 2, 3, 4, 5, 6, 7}, "17:47", "23:00"}}).ok());
  });
  clock_->set(Timestamp::from_unix(kStart + 15));  // 17:46:55, Home
  ClockWatch started_just_before(clock_, std::make_shared<FixedOffsetZone>(0));
  clock_->advance_seconds(10);  // 17:47:05, Work
  EXPECT_TRUE(started_just_before.tick(app()));
  EXPECT_TRUE(events().empty());
}

TEST_F(ClockWatchTest, AFailedQueryCountsAsAChangeOnceThenAsUnknown) {
  EXPECT_TRUE(tick());
  break_database(folder() / "tovlane.db");
  EXPECT_TRUE(tick());
  EXPECT_EQ(events(), (std::vector<Event>{kItemsChanged}));
  EXPECT_TRUE(tick());
  EXPECT_EQ(events().size(), 1u);
}

// Home by hand until 17:47:10 ends while the list cannot be read; the first
// tick that reads it again tells the pages.
TEST_F(ClockWatchTest, ASwitchByHandEndingWhileTheListCannotBeReadIsToldOnceItCanBe) {
  with_list([](Tovlane& list) {
    ASSERT_TRUE(list.enqueue(model::CommandTarget::preferences(),
                             model::SwitchContext{std::nullopt, Timestamp::from_unix(kStart + 30)})
                    .ok());
  });
  EXPECT_TRUE(tick());  // 17:46:50, Home by hand
  EXPECT_TRUE(events().empty());
  const auto database = folder() / "tovlane.db";
  rename_table(database, "pending_commands", "hidden_commands");
  EXPECT_TRUE(tick());  // 17:47:00, unreadable: counted as a change once
  EXPECT_TRUE(tick());  // 17:47:10, unreadable as the switch ends
  EXPECT_EQ(events(), (std::vector<Event>{kItemsChanged}));
  rename_table(database, "hidden_commands", "pending_commands");
  EXPECT_TRUE(tick());  // 17:47:20, Home by the schedule
  EXPECT_EQ(events(), (std::vector<Event>{kItemsChanged, kItemsChanged}));
  EXPECT_TRUE(tick());
  EXPECT_EQ(events().size(), 2u);
}

TEST_F(ClockWatchTest, APoisonedListSkipsEveryTick) {
  snoozed_until(kStart + 15);
  poison_lists();
  EXPECT_TRUE(tick());
  EXPECT_TRUE(tick());
  EXPECT_TRUE(events().empty());
}

TEST(ClockWatchWithoutLists, TheThreadEndsAfterOneSleep) {
  testing::MemoryApp memory;
  int sleeps = 0;
  run_clock(memory.app, ClockWatch(std::make_shared<ManualClock>(), std::make_shared<FixedOffsetZone>(0)),
            [&] { ++sleeps; });
  EXPECT_EQ(sleeps, 1);
  EXPECT_TRUE(memory.events.events().empty());
}

}  // namespace
}  // namespace tovlane::desktop
