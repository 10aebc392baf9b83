#pragma once
// Main-loop timers: work that must happen later, on the main thread, without
// a thread of its own (the pointer tick, a jiggle's steps). The app runs them
// from GLib timeouts; tests and the test host run a `TimerQueue`.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "core/base/monotonic_clock.h"

namespace tovlane::desktop {

class Timers {
 public:
  // Names a timer, for cancelling it.
  using Id = uint64_t;
  virtual ~Timers() = default;
  // Calls `task` once on the main thread when `delay` has passed. Any thread.
  virtual Id after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Drops a timer that has not run, so that it wakes nobody; one that ran or
  // was dropped already is ignored. Main thread.
  virtual void cancel(Id id) = 0;
};

// Timers kept in a queue on an uptime clock, run by their owner: a test after
// advancing a manual clock, the test host from its loop.
class TimerQueue final : public Timers {
 public:
  explicit TimerQueue(MonotonicClock& clock) : clock_(clock) {}

  Id after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel(Id id) override;

  // How many timers wait to run.
  size_t pending();
  // When the earliest timer falls due; none when the queue is empty.
  std::optional<MonotonicClock::Instant> next_due();
  // Runs every timer due by now, earliest first (ties in the order they were
  // set), including those that running ones set and that are due by now.
  // Main thread. Returns how many ran.
  int run_due();

 private:
  MonotonicClock& clock_;
  std::mutex mutex_;
  // Keyed by due instant, then by the order set.
  std::map<std::pair<MonotonicClock::Instant, uint64_t>, std::function<void()>> queue_;
  uint64_t serial_ = 0;
};

// Advances a manual clock by `by` in steps to each timer falling due on the
// way, running the timers at their own instants.
void advance(ManualMonotonicClock& clock, TimerQueue& timers, std::chrono::steady_clock::duration by);

}  // namespace tovlane::desktop
