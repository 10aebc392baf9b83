/*
 * Keeps timers in a map sorted by due instant and then serial number, so the next one to run is at
 * the front. after() files a task, run_due() takes due entries off the front, and advance()
 * alternates between moving a manual clock to the next due instant and running what is due there.
 */
#include "desktop/framework/timers.h"

namespace tovlane::desktop {

Timers::Id TimerQueue::after(std::chrono::milliseconds delay, std::function<void()> task) {
  const MonotonicClock::Instant due = clock_.now() + delay;
  std::lock_guard hold(mutex_);
  const Id id = serial_++;
  queue_.emplace(std::make_pair(due, id), std::move(task));
  return id;
}

void TimerQueue::cancel(Id id) {
  std::lock_guard hold(mutex_);
  std::erase_if(queue_, [id](const auto& timer) { return timer.first.second == id; });
}

size_t TimerQueue::pending() {
  std::lock_guard hold(mutex_);
  return queue_.size();
}

std::optional<MonotonicClock::Instant> TimerQueue::next_due() {
  std::lock_guard hold(mutex_);
  if (queue_.empty()) return std::nullopt;
  return queue_.begin()->first.first;
}

int TimerQueue::run_due() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard hold(mutex_);
      if (queue_.empty() || queue_.begin()->first.first > clock_.now()) return ran;
      task = std::move(queue_.begin()->second);
      queue_.erase(queue_.begin());
    }
    task();  // outside the lock: a task may set timers
    ++ran;
  }
}

void advance(ManualMonotonicClock& clock, TimerQueue& timers, std::chrono::steady_clock::duration by) {
  const MonotonicClock::Instant until = clock.now() + by;
  timers.run_due();
  for (auto due = timers.next_due(); due && *due <= until; due = timers.next_due()) {
    // Another thread may have set a timer already due.
    if (*due > clock.now()) clock.advance(*due - clock.now());
    timers.run_due();
  }
  // With timers at 10 and 50 ms, advancing by 49 stops at 10, then covers the remaining 39 here.
  if (until > clock.now()) clock.advance(until - clock.now());
  timers.run_due();
}

}  // namespace tovlane::desktop
