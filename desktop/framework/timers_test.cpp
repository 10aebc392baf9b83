// Timers kept in a queue and run on a manual clock.
#include "desktop/framework/timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovlane::desktop {
namespace {

using namespace std::chrono_literals;

TEST(TimerQueue, RunsTimersAtTheirInstantsInOrderIncludingThoseSetByTimers) {
  ManualMonotonicClock clock;
  TimerQueue timers(clock);
  const auto start = clock.now();
  std::vector<std::string> ran;
  auto at = [&](const char* name) { ran.push_back(name + std::string("@") + std::to_string((clock.now() - start) / 1ms)); };
  timers.after(50ms, [&] { at("b"); });
  timers.after(10ms, [&] {
    at("a");
    timers.after(40ms, [&] { at("a2"); });  // due with b, set after it
  });
  timers.after(50ms, [&] { at("c"); });
  EXPECT_EQ(timers.run_due(), 0);
  advance(clock, timers, 49ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"a@10"}));
  advance(clock, timers, 100ms);
  EXPECT_EQ(ran, (std::vector<std::string>{"a@10", "b@50", "c@50", "a2@50"}));
  EXPECT_EQ(clock.now() - start, 149ms);
  EXPECT_FALSE(timers.next_due());
}

}  // namespace
}  // namespace tovlane::desktop
