/*
 * Takes time from the system's real-time clock, or from a stored value guarded by a mutex.
 */
#include "core/base/clock.h"

#include <ctime>

namespace tovlane {

Timestamp SystemClock::now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Timestamp::from_unix(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));
}

Timestamp ManualClock::now() {
  std::lock_guard<std::mutex> hold(mutex_);
  return now_;
}

void ManualClock::set(Timestamp now) {
  std::lock_guard<std::mutex> hold(mutex_);
  now_ = now;
}

void ManualClock::advance_seconds(std::int64_t seconds) {
  std::lock_guard<std::mutex> hold(mutex_);
  // Read and write happen under one lock, so concurrent advances add up.
  now_ = now_.plus_seconds(seconds);
}

}  // namespace tovlane
