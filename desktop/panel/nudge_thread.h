#pragma once
// The nudge thread: once a second it compares the nudge schedule with the
// uptime clock and, when the due time has come, tells the pages that a nudge
// is due and draws the next due time.
#include <chrono>
#include <functional>
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/app.h"

namespace tovlane::desktop {

inline constexpr std::chrono::seconds kNudgeTick{1};

// One look at the schedule, apart from the sleeping, so that a test can step
// it on a manual uptime clock.
class NudgeTick {
 public:
  explicit NudgeTick(App& app) : app_(app) {}

  // When a due time is set and reached: the next one is drawn from now (not
  // from the missed one) and "nudge-due" {forced: false} goes to the pages,
  // both under the schedule lock. At most one nudge per step; nothing while
  // the lock is poisoned. Requires Nudges to be registered.
  void step();

 private:
  App& app_;
};

// Sleeps, steps, and again, for as long as the process runs.
[[noreturn]] void run_nudges(NudgeTick tick, const std::function<void()>& sleep);

namespace nudge {

// Starts the nudge thread (never joined; it sleeps a second between steps)
// and returns at once; an error when it cannot be started.
Expected<void, std::string> start(App& app);

}  // namespace nudge

}  // namespace tovlane::desktop
