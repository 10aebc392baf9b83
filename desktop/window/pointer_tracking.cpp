#include "desktop/window/pointer_tracking.h"

#include <limits>
#include <memory>

#include "desktop/window/placement.h"
#include "desktop/window/user_moves.h"
#include "desktop/window/wheel.h"

namespace tovlane::desktop::window {

namespace {

const std::string kMain = "main";
const std::string kWheel = "wheel";

nlohmann::json payload(const std::optional<PointerAt>& at) {
  if (!at) return nullptr;
  return nlohmann::json::array({at->x, at->y});
}

}  // namespace

// The pointer's position, asked of the window system at most once.
class PointerOnce {
 public:
  explicit PointerOnce(WindowSystem& windows) : windows_(windows) {}
  bool read() const { return read_; }
  std::optional<PhysicalPoint> get() {
    if (!read_) {
      value_ = windows_.pointer_position();
      read_ = true;
    }
    return value_;
  }

 private:
  WindowSystem& windows_;
  bool read_ = false;
  std::optional<PhysicalPoint> value_;
};

namespace {

WindowResult<std::optional<PointerAt>> pointer_over(WindowSystem& windows, const std::string& label,
                                                    PointerOnce& once) {
  const std::optional<PhysicalPoint> pointer = once.get();
  if (!pointer) return fail(std::string("the pointer position is unknown"));
  auto position = windows.outer_position(label);
  if (!position.ok()) return fail(position.error());
  auto size = windows.outer_size(label);
  if (!size.ok()) return fail(size.error());
  auto scale = windows.scale_factor(label);
  if (!scale.ok()) return fail(scale.error());
  const int64_t x = int64_t{pointer->x} - position->x;
  const int64_t y = int64_t{pointer->y} - position->y;
  if (x < 0 || y < 0 || x >= int64_t{size->width} || y >= int64_t{size->height}) return std::optional<PointerAt>();
  return std::optional<PointerAt>(whole_points_at(static_cast<double>(x) / *scale, static_cast<double>(y) / *scale));
}

// Sends `event` to the window's page when the position read differs from
// `last`; a failed read sends nothing.
void report_change(App& app, const std::string& label, std::string_view event,
                   const WindowResult<std::optional<PointerAt>>& now, std::optional<PointerAt>& last) {
  if (!now.ok() || *now == last) return;
  last = *now;
  app.events().emit_to(label, event, payload(last));
}

bool shown(App& app, const std::string& label) {
  auto visible = app.windows().is_visible(label);
  return visible.ok() && *visible;
}

// Whether the window is shown.
bool report_over(App& app, const std::string& label, std::string_view event, PointerOnce& pointer,
                 std::optional<PointerAt>& last) {
  if (!shown(app, label)) {
    last.reset();
    return false;
  }
  report_change(app, label, event, pointer_over(app.windows(), label, pointer), last);
  return true;
}

}  // namespace

PointerAt whole_points_at(double x, double y) {
  constexpr int64_t kLow = std::numeric_limits<int64_t>::min();
  constexpr int64_t kHigh = std::numeric_limits<int64_t>::max();
  return PointerAt{saturating_round(x, kLow, kHigh), saturating_round(y, kLow, kHigh)};
}

WindowResult<std::optional<PointerAt>> pointer_in(App& app, const std::string& label) {
  PointerOnce pointer(app.windows());
  return pointer_over(app.windows(), label, pointer);
}

void report_position(App& app, const std::string& label, std::string_view event, std::optional<PointerAt>& last) {
  PointerOnce pointer(app.windows());
  (void)report_over(app, label, event, pointer, last);
}

// Each value is read at most once a tick, and the pointer only while a
// window is shown: the tick runs 25 times a second for the life of the app.
void PointerTick::tick() {
  PointerOnce pointer(app_.windows());
  const bool inside_before = inside_;
  const std::optional<PointerAt> panel_at_before = panel_at_;
  const std::optional<PointerAt> wheel_at_before = wheel_at_;
  acted_ = false;
  bool any_shown = false;
  // The wheel first, so its report never waits on the panel's work.
  if (app_.windows().has_window(kWheel)) {
    adopt_wheel_opening();
    any_shown |= report_over(app_, kWheel, kWheelPointerAtEvent, pointer, wheel_at_);
  }
  ++ticks_;
  if (app_.windows().has_window(kMain)) any_shown |= track_main(pointer);
  nothing_shown_ = !any_shown;
  // Settled: the pointer stood still since the last tick and nothing was
  // sent or moved, so the next ticks would do the same until something changes.
  const bool pointer_still = pointer.read() && pointer.get() == last_pointer_;
  if (pointer.read()) last_pointer_ = pointer.get();
  settled_ = nothing_shown_ || (pointer_still && !acted_ && inside_ == inside_before &&
                                panel_at_ == panel_at_before && wheel_at_ == wheel_at_before);
}

void PointerTick::adopt_wheel_opening() {
  const auto wheel = app_.state().try_state<wheel::Wheel>();
  if (!wheel) return;
  if (auto opening = wheel->take_opening()) wheel_at_ = *opening;
}

bool PointerTick::track_main(PointerOnce& pointer) {
  if (!shown(app_, kMain)) {
    // Hidden: the pointer is no longer over it, and nobody needs telling.
    inside_ = false;
    return false;
  }
  if (ticks_ % kMonitorCheckTicks == 0 &&
      app_.state().state<Placement>().monitors_changed(app_.windows().monitors())) {
    (void)reposition(app_, kMain);
    acted_ = true;
    return true;
  }
  (void)adopt_user_move(app_, kMain, true);
  acted_ = !stands_where_placed(app_, kMain);
  // One reading serves both reports: "pointer" and "pointer-at" agree.
  const auto at = pointer_over(app_.windows(), kMain, pointer);
  // Through the user's drag the hand holds the panel, which the window
  // manager moves after it: a frame read a moment late (a busy machine) can
  // leave the hand outside, and the page would turn the glance under it
  // into the dot. The truth is told once the drag is over.
  if (at.ok() && !at->has_value() && app_.state().state<Placement>().is_dragging()) return true;
  const bool inside = at.ok() ? at->has_value() : inside_;
  if (inside != inside_) {
    app_.events().emit_to(kMain, kPointerEvent, inside);
    inside_ = inside;
  }
  report_change(app_, kMain, kPointerAtEvent, at, panel_at_);
  return true;
}

namespace {

// Runs the tick every 40 ms. While neither the panel nor the wheel shows, a
// tick changes nothing but the tick count, so the loop rests, waking the
// process no more, until a window is shown or hidden. While one shows, it
// rests too once two ticks in a row found everything settled (the pointer
// still, nothing sent, the panel where it was put), the second already
// watching for the next change of the pointer, the windows or the monitors;
// it still wakes for each look at the monitors (once a second). Woken, it
// counts the ticks it skipped, never past a look at the monitors, and goes
// on at its old beat. One timer at most waits at any time. Main thread.
class TickLoop : public std::enable_shared_from_this<TickLoop> {
 public:
  explicit TickLoop(App& app) : app_(app), tick_(app) {}

  void start() {
    // The window system keeps the loop while it rests.
    app_.windows().on_shown_or_hidden([self = shared_from_this()] { self->wake(); });
    next_after(kPointerTickPeriod);
  }

 private:
  using Duration = std::chrono::steady_clock::duration;

  // The next tick, after `skipping` ticks that change nothing, in place of
  // the one set before.
  void next_after(Duration delay, uint32_t skipping = 0) {
    if (pending_) app_.timers().cancel(*pending_);
    pending_ = app_.timers().after(std::chrono::ceil<std::chrono::milliseconds>(delay),
                                   [self = shared_from_this(), skipping] {
                                     self->pending_.reset();
                                     self->tick_.skip(skipping);
                                     self->run();
                                   });
  }

  // Ticks to go until the next look at the monitors, this one included.
  uint32_t ticks_to_check() const { return kMonitorCheckTicks - tick_.count() % kMonitorCheckTicks; }

  void run() {
    resting_ = false;
    tick_.tick();
    last_tick_ = app_.monotonic_clock().now();
    if (tick_.nothing_shown()) {
      resting_ = true;  // until a window shows
    } else if (!tick_.settled()) {
      watching_ = false;
      next_after(kPointerTickPeriod);
    } else if (!watching_) {
      // Watched from now on; one more tick sees what changed before.
      watching_ = true;
      app_.windows().notify_next_change([self = shared_from_this()] {
        self->watching_ = false;
        self->wake();
      });
      next_after(kPointerTickPeriod);
    } else {
      // Until something changes, or the next look at the monitors.
      resting_ = true;
      const uint32_t to_check = ticks_to_check();
      next_after(kPointerTickPeriod * to_check, to_check - 1);
    }
  }

  void wake() {
    if (!resting_) return;
    resting_ = false;
    const Duration since = app_.monotonic_clock().now() - last_tick_;
    const auto behind = static_cast<uint64_t>(since / kPointerTickPeriod);
    const uint32_t to_check = ticks_to_check();
    if (behind >= to_check) {
      // The look at the monitors fell due while the loop was busy: now.
      tick_.skip(to_check - 1);
      next_after(Duration::zero());
      return;
    }
    tick_.skip(static_cast<uint32_t>(behind));
    next_after(kPointerTickPeriod - since % kPointerTickPeriod);
  }

  App& app_;
  PointerTick tick_;
  MonotonicClock::Instant last_tick_{};
  std::optional<Timers::Id> pending_;  // the timer for the next tick
  bool resting_ = false;
  bool watching_ = false;  // for the next change, while a window shows
};

}  // namespace

void track_pointer(App& app) { std::make_shared<TickLoop>(app)->start(); }

}  // namespace tovlane::desktop::window
