#pragma once
// Where the pointer is over the main panel and the wheel, told to the pages
// on change only, and the periodic look at the panel that adopts drags,
// undoes foreign moves and re-places it when the monitors change. All of it
// runs on the main thread, from a main-loop timer.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/framework/app.h"
#include "desktop/framework/window_system.h"

namespace tovlane::desktop::window {

inline constexpr std::chrono::milliseconds kPointerTickPeriod{40};
// The monitors are looked at on every this-many-th tick (about once a second).
inline constexpr uint32_t kMonitorCheckTicks = 25;

inline constexpr std::string_view kPointerEvent = "pointer";
inline constexpr std::string_view kPointerAtEvent = "pointer-at";
inline constexpr std::string_view kWheelPointerAtEvent = "wheel-pointer-at";

// A pointer position in whole logical points from a window's top-left corner.
struct PointerAt {
  int64_t x = 0;
  int64_t y = 0;
  bool operator==(const PointerAt&) const = default;
};

// A position in logical points, rounded half away from zero to whole points.
PointerAt whole_points_at(double x, double y);

// The pointer's position over the window, or none when it is outside (an
// offset equal to the width or height is outside, 0 inside).
WindowResult<std::optional<PointerAt>> pointer_in(App& app, const std::string& label);

// Sends `event` to the window's page with the pointer's position over the
// window (null when outside) when it differs from `last`, and keeps it in `last`. A hidden
// window forgets `last` without sending anything.
void report_position(App& app, const std::string& label, std::string_view event, std::optional<PointerAt>& last);

class PointerOnce;

// One tick's work, with the state kept from tick to tick. Needs the
// registered `Placement`.
class PointerTick {
 public:
  explicit PointerTick(App& app) : app_(app) {}
  void tick();
  // Whether the last tick found neither the panel nor the wheel shown: the
  // ticks after it change nothing but the count until one shows.
  bool nothing_shown() const { return nothing_shown_; }
  // Whether the last tick found nothing shown, or the pointer where the tick
  // before found it and nothing to send or move: the ticks after it would do
  // the same until the pointer, a window or the monitors change.
  bool settled() const { return settled_; }
  // Counts ticks that did not run while the loop rested.
  void skip(uint32_t ticks) { ticks_ += ticks; }
  uint32_t count() const { return ticks_; }

 private:
  // Whether the panel is shown.
  bool track_main(PointerOnce& pointer);
  // The wheel's page took the pointer to be at its centre when it last
  // opened: the next report starts from there.
  void adopt_wheel_opening();

  App& app_;
  uint32_t ticks_ = 0;  // wraps
  bool inside_ = false;  // at the last "pointer" sent
  std::optional<PointerAt> panel_at_;  // the last "pointer-at"
  std::optional<PointerAt> wheel_at_;  // the last "wheel-pointer-at"
  bool nothing_shown_ = false;
  bool settled_ = false;
  bool acted_ = false;  // this tick moved the panel, or it is not where it was put
  std::optional<PhysicalPoint> last_pointer_;  // the last tick's reading
};

// Starts the tick every 40 ms for the life of the process, resting while
// nothing it looks at is shown or nothing it reads changes. Main thread,
// once, after `Placement` is registered.
void track_pointer(App& app);

}  // namespace tovlane::desktop::window
