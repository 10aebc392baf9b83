// The nudge thread's steps on a manual uptime clock, one step a second.
#include "desktop/panel/nudge_thread.h"

#include <gtest/gtest.h>

#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/testing/memory_app.h"
#include "desktop/panel/nudge_settings.h"
#include "desktop/panel/nudges.h"

namespace tovlane::desktop {
namespace {

using namespace std::chrono_literals;

class NudgeTickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manage_status_bar(memory.app, std::make_shared<MemoryStatusBar>(memory.main_thread));
    auto parts = nudge::submenu(memory.app, std::make_shared<MemorySoundPlayer>(), std::make_shared<SeededRandom>(9));
    ASSERT_TRUE(parts.ok());
    nudges = parts->nudges;
    memory.app.state().manage(nudges);
  }
  // The active context's interval, as a refresh after a list change sets it.
  void refresh(std::uint32_t minutes) { apply_nudge_settings(memory.app, NudgeSettings{"Home", minutes, minutes, false}); }
  // Steps once a second for `span`; the uptime of each "nudge-due" sent.
  std::vector<MonotonicClock::Instant> run_for(std::chrono::seconds span) {
    std::vector<MonotonicClock::Instant> nudged;
    size_t seen = memory.events.events().size();
    for (std::chrono::seconds passed{0}; passed < span; passed += kNudgeTick) {
      memory.uptime->advance(kNudgeTick);
      tick.step();
      const auto events = memory.events.events();
      EXPECT_LE(events.size(), seen + 1);
      if (events.size() > seen) {
        EXPECT_EQ(events.back().name, "nudge-due");
        EXPECT_EQ(events.back().payload_json, R"({"forced":false})");
        nudged.push_back(memory.uptime->now());
      }
      seen = events.size();
    }
    return nudged;
  }
  std::optional<MonotonicClock::Instant> due() { return (*nudges->schedule().lock())->due; }

  testing::MemoryApp memory;
  std::shared_ptr<Nudges> nudges;
  NudgeTick tick{memory.app};
};

TEST_F(NudgeTickTest, EveryThirtyMinutesMeansGapsOfFifteenToFortyFiveMinutesFromEachNudge) {
  const MonotonicClock::Instant start = memory.uptime->now();
  refresh(30);
  const std::vector<MonotonicClock::Instant> nudged = run_for(12h);
  ASSERT_GE(nudged.size(), 16u);
  MonotonicClock::Instant previous = start;
  for (MonotonicClock::Instant at : nudged) {
    EXPECT_GE(at - previous, 15min);
    EXPECT_LE(at - previous, 45min + kNudgeTick);
    previous = at;
  }
}

TEST_F(NudgeTickTest, NoIntervalMeansNoNudges) {
  refresh(0);
  EXPECT_EQ(due(), std::nullopt);
  EXPECT_TRUE(run_for(3h).empty());
}

TEST_F(NudgeTickTest, TimeAsleepDoesNotCount) {
  refresh(15);
  (*nudges->schedule().lock())->due = memory.uptime->now() + 10min;
  // An hour asleep: the wall clock runs on, the uptime clock stands still.
  for (int second = 0; second < 3600; ++second) tick.step();
  EXPECT_TRUE(memory.events.events().empty());
  const MonotonicClock::Instant woke = memory.uptime->now();
  const std::vector<MonotonicClock::Instant> nudged = run_for(11min);
  ASSERT_EQ(nudged.size(), 1u);
  EXPECT_EQ(nudged[0] - woke, 10min);
}

TEST_F(NudgeTickTest, AMissedDueTimeGivesOneNudgeAndTheNextIsDrawnFromIt) {
  refresh(15);
  // A due time far behind (the thread held up) still gives one nudge only.
  (*nudges->schedule().lock())->due = memory.uptime->now() - 5h;
  const std::vector<MonotonicClock::Instant> nudged = run_for(2s);
  ASSERT_EQ(nudged.size(), 1u);
  EXPECT_GE(*due() - nudged[0], 7min + 30s);
  EXPECT_LT(*due() - nudged[0], 22min + 30s);
}

TEST_F(NudgeTickTest, AChangedIntervalDrawsItsDueTimeFromTheMomentOfTheChange) {
  refresh(60);
  run_for(25min);
  refresh(15);
  EXPECT_GE(*due(), memory.uptime->now() + 7min + 30s);
  EXPECT_LT(*due(), memory.uptime->now() + 22min + 30s);
}

}  // namespace
}  // namespace tovlane::desktop
