#include "desktop/window/wheel.h"

#include <algorithm>

#include "desktop/window/floating_panel.h"
#include "desktop/window/placement.h"

namespace tovlane::desktop::wheel {

namespace {

const std::string kMain = "main";
const std::string kWheel = "wheel";

// Clamps one axis of the corner into the work area, in logical points; a
// work area smaller than the wheel keeps it at its start.
double clamp_axis(double corner, int64_t area_start, uint32_t area_length, double scale, double wheel_length) {
  const double low = area_start / scale;
  const double high = std::max(area_length / scale + low - wheel_length, low);
  return std::clamp(corner, low, high);
}

// The point (`x`, `y`) within the wheel's frame at (`left`, `top`), in whole
// points, when the pointer lies over that frame; none otherwise. Read from
// the frame just set: the window's own position lags until the window
// system confirms the move.
std::optional<window::PointerAt> centre_under_the_pointer(std::optional<PhysicalPoint> pointer, double scale,
                                                          double left, double top, double x, double y) {
  if (!pointer) return std::nullopt;
  const double pointer_x = pointer->x / scale;
  const double pointer_y = pointer->y / scale;
  if (pointer_x < left || pointer_y < top || pointer_x >= left + kWidth || pointer_y >= top + kHeight)
    return std::nullopt;
  return window::whole_points_at(x, y);
}

}  // namespace

WindowSpec window_spec() {
  WindowSpec spec;
  spec.label = kWheel;
  spec.page = "wheel.html";
  spec.title = "Tovlane wheel";
  spec.inner_size = {kWidth, kHeight};
  spec.visible = false;
  spec.focused = false;
  spec.decorated = false;
  spec.resizable = false;
  spec.transparent = true;
  spec.always_on_top = true;
  spec.all_workspaces = true;
  return spec;
}

Expected<void, std::string> create(App& app) {
  TOVLANE_TRY(app.windows().create_window(window_spec()));
  TOVLANE_TRY(panel::convert(app, kWheel, PanelLevel::pop_up_menu, panel::kWheelFocusEvent));
  // A close request (Alt+F4) closes the wheel as the pointer leaving it does;
  // the window stays for the next open.
  TOVLANE_TRY(app.windows().on_close_request(kWheel, [&app] { (void)close(app, true); }));
  // A page that loads anew has forgotten the opening it was drawing: a wheel
  // left shown would stay on top with nothing drawn, taken for open, and
  // nothing the hand does would close it.
  TOVLANE_TRY(app.windows().on_page_loading(kWheel, [&app] { (void)close(app, true); }));
  app.state().manage(std::make_shared<Wheel>());
  return {};
}

WindowResult<void> open(App& app, const std::string& id, double x, double y) {
  WindowSystem& windows = app.windows();
  if (!windows.has_window(kMain) || !windows.has_window(kWheel)) return {};
  auto scale = windows.scale_factor(kMain);
  if (!scale.ok()) return fail(scale.error());
  auto at = windows.outer_position(kMain);
  if (!at.ok()) return fail(at.error());
  const bool up = app.state().state<window::Placement>().anchor().vertical == window::Edge::end;
  auto monitor = windows.current_monitor(kMain);
  if (!monitor.ok()) return fail(monitor.error());

  // The point on the screen, in logical points. Page coordinates may be
  // anything a double holds; they stay doubles until the clamp and the
  // frame's saturating conversion.
  const double point_x = x + at->x / *scale;
  const double point_y = y + at->y / *scale;
  double left = point_x - kLeftOfPoint;
  double top = point_y - (up ? kHeight - kAbovePoint : kAbovePoint);
  if (*monitor) {
    const Monitor& on = **monitor;
    left = clamp_axis(left, on.work_area.position.x, on.work_area.size.width, on.scale, kWidth);
    top = clamp_axis(top, on.work_area.position.y, on.work_area.size.height, on.scale, kHeight);
  }

  Wheel& wheel = app.state().state<Wheel>();
  wheel.set_main_was_key(panel::is_key(app, kMain));
  TOVLANE_TRY(panel::set_frame(app, kWheel, left, top, kWidth, kHeight));
  panel::show(app, kWheel);
  const double centre_x = point_x - left;
  const double centre_y = point_y - top;
  wheel.opened_with_pointer_at(
      centre_under_the_pointer(windows.pointer_position(), *scale, left, top, centre_x, centre_y));
  // `Opened` keeps its keys in this order: itemId, x, y, up.
  nlohmann::ordered_json opened;
  opened["itemId"] = id;
  opened["x"] = centre_x;
  opened["y"] = centre_y;
  opened["up"] = up;
  app.events().emit_json("wheel-open", opened.dump());
  app.events().emit("wheel-shown", true);
  return {};
}

WindowResult<void> close(App& app, bool refocus) {
  WindowSystem& windows = app.windows();
  if (!windows.has_window(kWheel)) return {};
  auto visible = windows.is_visible(kWheel);
  if (!visible.ok()) return fail(visible.error());
  if (!*visible) return {};
  panel::hide(app, kWheel);
  if (refocus && app.state().state<Wheel>().main_was_key()) panel::make_key_window(app, kMain);
  app.events().emit("wheel-shown", false);
  return {};
}

}  // namespace tovlane::desktop::wheel
