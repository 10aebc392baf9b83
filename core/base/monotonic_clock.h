#pragma once
// Injectable uptime: time windows and due times on the desktop side are
// instants of the monotonic clock, which does not advance while the computer
// sleeps (CLOCK_MONOTONIC behind steady_clock on Linux), so a suspend never
// makes a window close or a nudge fall due at once on wake-up.
#include <chrono>
#include <mutex>

namespace tovlane {

class MonotonicClock {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  virtual ~MonotonicClock() = default;
  virtual Instant now() = 0;
};

// The system's monotonic clock.
class SteadyClock final : public MonotonicClock {
 public:
  Instant now() override { return std::chrono::steady_clock::now(); }
};

// A monotonic clock that only moves when told to; safe to share between threads.
class ManualMonotonicClock final : public MonotonicClock {
 public:
  Instant now() override {
    std::lock_guard hold(mutex_);
    return now_;
  }
  void advance(std::chrono::steady_clock::duration by) {
    std::lock_guard hold(mutex_);
    now_ += by;
  }

 private:
  std::mutex mutex_;
  Instant now_{std::chrono::hours(1)};  // any fixed start; only differences count
};

}  // namespace tovlane
