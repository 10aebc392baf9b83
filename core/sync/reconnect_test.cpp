// The event stream's reconnect delays: the doubling series and its cap, the
// jitter's bounds, when the series starts again, and a server's Retry-After.
#include "core/sync/reconnect.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovlane::client {
namespace {

using namespace std::chrono_literals;
using Duration = Reconnect::Duration;

// Draws 0 every time: no jitter.
class NoJitter final : public RandomSource {
 public:
  // below() is expected to give 0 from this, which lets the tests compare waits exactly.
  std::uint64_t next_u64() override { return 0; }
};

TEST(Reconnect, DoublesFromOneSecondToTheCapOfSixty) {
  Reconnect reconnect(1s, 60s);
  NoJitter random;
  std::vector<Duration> waits;
  for (int i = 0; i < 9; ++i) waits.push_back(reconnect.next_wait(random));
  // Doubling 32 s would give 64 s, so the cap holds the seventh wait at 60 s, and the later ones
  // stay there.
  EXPECT_EQ(waits, (std::vector<Duration>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
}

TEST(Reconnect, JitterAddsUpToAFifth) {
  Reconnect reconnect(1s, 60s);
  SeededRandom random(3);
  Duration longest_extra = 0ms;
  for (int i = 0; i < 500; ++i) {
    // Read before next_wait, which moves the series on; afterwards current() would be the next
    // delay.
    const Duration base = reconnect.current();
    const Duration wait = reconnect.next_wait(random);
    EXPECT_GE(wait, base);
    EXPECT_LE(wait, base + base / 5);
    longest_extra = std::max(longest_extra, wait - base);
    // A poke on every seventh round restarts the series, so the bounds are checked on each delay
    // from 1 s up to 60 s.
    reconnect.connection_ended(0ms, i % 7 == 0);  // sometimes back to the start
  }
  // An extra of more than 1 s needs a delay above 5 s, so jitter fixed at a fifth of the first
  // delay would fail here.
  EXPECT_GT(longest_extra, 1s) << "the jitter scales with the delay";
}

TEST(Reconnect, StartsAgainOnlyAfterAConnectionWorthKeeping) {
  NoJitter random;
  const struct {
    const char* why;
    Duration open_for;
    bool poked;
    Duration next;
  } cases[] = {
      {"ended at once", 0ms, false, 8s},
      {"open a moment less than the cap", 59'999ms, false, 8s},
      {"open for the cap", 60s, false, 1s},
      {"carried a poke", 10ms, true, 1s},
  };
  for (const auto& c : cases) {
    Reconnect reconnect(1s, 60s);
    // Uses up 1, 2 and 4 s, so the next wait is 8 s unless the series starts again.
    for (int i = 0; i < 3; ++i) (void)reconnect.next_wait(random);
    reconnect.connection_ended(c.open_for, c.poked);
    EXPECT_EQ(reconnect.next_wait(random), c.next) << c.why;
  }
}

TEST(Reconnect, WaitsAtLeastTheServersRetryAfterCappedAtADay) {
  NoJitter random;
  Reconnect reconnect(1s, 60s);
  EXPECT_EQ(reconnect.next_wait(random, 120s), 120s);
  EXPECT_EQ(reconnect.current(), 2s) << "the series still moves on";
  // The series stands at 2 s, so a shorter server wait of 1 s changes nothing.
  EXPECT_EQ(reconnect.next_wait(random, 1s), 2s);
  EXPECT_EQ(reconnect.next_wait(random, std::chrono::hours(48)), std::chrono::hours(24));
}

}  // namespace
}  // namespace tovlane::client
