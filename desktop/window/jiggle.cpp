/*
 * Shakes a window sideways by moving it to a series of offsets from its anchored position. jiggle
 * hands the work to the main thread, where run_steps takes one step and sets a timer for the next
 * until step reports that the offsets are used up. Each step works out the anchored position
 * afresh, so offsets do not add up and a size change midway is followed.
 */
#include "desktop/window/jiggle.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "desktop/window/anchored_position.h"
#include "desktop/window/user_moves.h"

namespace tovlane::desktop::window {

namespace {

// Each pending timer holds the shared Jiggle, which keeps it alive between steps. `app` is
// captured by reference and must outlive the timers.
void run_steps(App& app, const std::shared_ptr<Jiggle>& steps) {
  if (!steps->step()) return;
  app.timers().after(kJiggleStep, [&app, steps] { run_steps(app, steps); });
}

}  // namespace

bool Jiggle::step() {
  if (next_ >= kJiggleOffsets.size()) return false;
  // The index advances before any query, so a failed step still uses up its offset and the timer
  // chain ends.
  const double offset = kJiggleOffsets[next_++];
  WindowSystem& windows = app_.windows();
  auto size = windows.outer_size(label_);
  auto scale = windows.scale_factor(label_);
  if (size.ok() && scale.ok()) {
    // The outer size is divided by the window's scale because anchored_position takes points and
    // applies the monitor's scale itself.
    auto anchored = anchored_position(app_, label_, size->width / *scale, size->height / *scale);
    if (anchored.ok() && *anchored) {
      const AnchoredPosition& at = **anchored;
      // The offset is in points: -7 at scale 2 moves 14 px left. Adding in 64 bits lets the clamp
      // below work on a sum that has not overflowed.
      const int64_t x = int64_t{at.position.x} + saturating_round(offset * at.scale, -1000000, 1000000);
      const auto left = static_cast<int32_t>(
          std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
      (void)move_to(app_, label_, PhysicalPoint{left, at.position.y});
    }
  }
  return true;
}

void jiggle(App& app, const std::string& label) {
  auto steps = std::make_shared<Jiggle>(app, label);
  app.main_thread().run([&app, steps] { run_steps(app, steps); });
}

}  // namespace tovlane::desktop::window
