#pragma once
// The clock thread: every 10 seconds it notices snoozed items that woke,
// changes of the active context and the end of a switch by hand, and tells
// the pages.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/clock.h"
#include "core/base/expected.h"
#include "core/base/uuid.h"
#include "core/list/local_zone.h"
#include "desktop/framework/app.h"

namespace tovlane::desktop {

// One clock thread's state and its tick, apart from the sleeping, so that a
// test can tick it by hand.
class ClockWatch {
 public:
  // The first tick looks back to the moment of construction.
  ClockWatch(std::shared_ptr<Clock> clock, std::shared_ptr<const LocalZone> zone);

  // One tick; false when `Lists` is not registered and the thread should end.
  bool tick(App& app);

 private:
  // none: the default context.
  using ActiveContext = std::optional<Uuid>;

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<const LocalZone> zone_;
  // Each look reaches back to the last tick that could make it: a tick
  // whose reading fails leaves its mark where it was.
  Timestamp waking_seen_to_;  // items waking
  Timestamp switch_seen_to_;  // the end of a switch by hand
  std::optional<ActiveContext> previous_context_;  // none: unknown
  std::optional<bool> previous_by_hand_;           // a switch by hand was in force at the last reading; none: unknown
};

inline constexpr std::chrono::seconds kClockTick{10};

// Sleeps, ticks, and again, until a tick says to end.
void run_clock(App& app, ClockWatch watch, const std::function<void()>& sleep);

// Starts the clock thread on the real clock and the system's local zone. The
// thread is never joined; an error when it cannot be started.
Expected<void, std::string> watch_clock(App& app);

}  // namespace tovlane::desktop
