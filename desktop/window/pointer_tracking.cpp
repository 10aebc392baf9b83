#include "desktop/window/pointer_tracking.h"

#include <limits>
#include <memory>

#include "desktop/window/placement.h"
#include "desktop/window/user_moves.h"

namespace tovlane::desktop::window {

namespace {

const std::string kMain = "main";
const std::string kWheel = "wheel";

int64_t whole_points(int64_t pixels, double scale) {
  return saturating_round(static_cast<double>(pixels) / scale, std::numeric_limits<int64_t>::min(),
                          std::numeric_limits<int64_t>::max());
}

nlohmann::json payload(const std::optional<PointerAt>& at) {
  if (!at) return nullptr;
  return nlohmann::json::array({at->x, at->y});
}

}  // namespace

WindowResult<std::optional<PointerAt>> pointer_in(App& app, const std::string& label) {
  WindowSystem& windows = app.windows();
  const std::optional<PhysicalPoint> pointer = windows.pointer_position();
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
  return std::optional<PointerAt>(PointerAt{whole_points(x, *scale), whole_points(y, *scale)});
}

void report_position(App& app, const std::string& label, std::string_view event, std::optional<PointerAt>& last) {
  auto visible = app.windows().is_visible(label);
  if (!visible.ok() || !*visible) {
    last.reset();
    return;
  }
  auto now = pointer_in(app, label);
  if (!now.ok() || *now == last) return;
  last = *now;
  app.events().emit(event, payload(last));
}

void PointerTick::tick() {
  // The wheel first, so its report never waits on the panel's work.
  if (app_.windows().has_window(kWheel)) report_position(app_, kWheel, kWheelPointerAtEvent, wheel_at_);
  ++ticks_;
  if (app_.windows().has_window(kMain)) track_main();
}

void PointerTick::track_main() {
  auto visible = app_.windows().is_visible(kMain);
  if (!visible.ok() || !*visible) {
    // Hidden: the pointer is no longer over it, and nobody needs telling.
    inside_ = false;
    return;
  }
  if (ticks_ % kMonitorCheckTicks == 0 &&
      app_.state().state<Placement>().monitors_changed(app_.windows().monitors())) {
    (void)reposition(app_, kMain);
    return;
  }
  (void)adopt_user_move(app_, kMain, true);
  auto at = pointer_in(app_, kMain);
  const bool inside = at.ok() ? at->has_value() : inside_;
  if (inside != inside_) {
    app_.events().emit(kPointerEvent, inside);
    inside_ = inside;
  }
  report_position(app_, kMain, kPointerAtEvent, panel_at_);
}

void track_pointer(App& app) {
  auto tick = std::make_shared<PointerTick>(app);
  repeat_every(app.timers(), kPointerTickPeriod, [tick] { tick->tick(); });
}

}  // namespace tovlane::desktop::window
