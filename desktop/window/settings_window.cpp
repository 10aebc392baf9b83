#include "desktop/window/settings_window.h"

#include <algorithm>

namespace tovlane::desktop {

namespace {

// The monitor the main panel is on, else the primary one, else the first.
std::optional<Monitor> panel_monitor(WindowSystem& windows) {
  if (windows.has_window("main")) {
    auto current = windows.current_monitor("main");
    if (current.ok() && *current) return **current;
  }
  if (auto primary = windows.primary_monitor()) return primary;
  std::vector<Monitor> all = windows.monitors();
  if (!all.empty()) return all.front();
  return std::nullopt;
}

// The middle of `area` for a window of `size`; one larger than the area
// keeps to its top or left edge, so that its title bar stays reachable.
int32_t centred(int32_t start, uint32_t area, uint32_t window) {
  const int64_t spare = static_cast<int64_t>(area) - static_cast<int64_t>(window);
  return static_cast<int32_t>(start + std::max<int64_t>(spare / 2, 0));
}

// A window too large for the area shrinks, as far as its least size lets
// it, so that all of its frame (the window manager's title bar and borders
// included) lies inside. Gives the frame's size as it will be.
Expected<PhysicalSize, std::string> fit_in(WindowSystem& windows, const std::string& label, const PhysicalRect& area,
                                           const WindowSpec& spec) {
  auto outer = windows.outer_size(label);
  if (!outer.ok()) return fail(outer.error());
  if (outer->width <= area.size.width && outer->height <= area.size.height) return *outer;
  auto inner = windows.inner_size(label);
  if (!inner.ok()) return fail(inner.error());
  auto scale = windows.scale_factor(label);
  if (!scale.ok()) return fail(scale.error());
  const LogicalSize least = spec.min_inner_size.value_or(LogicalSize{0, 0});
  // The page's logical extent whose frame fits in `room` physical pixels.
  auto fitting = [&](uint32_t page, uint32_t frame, uint32_t room, double smallest) {
    const double fits = (static_cast<double>(room) - frame) / *scale;
    return std::max(std::min(page / *scale, fits), smallest);
  };
  const uint32_t frame_width = outer->width - std::min(inner->width, outer->width);
  const uint32_t frame_height = outer->height - std::min(inner->height, outer->height);
  const LogicalSize page{fitting(inner->width, frame_width, area.size.width, least.width),
                         fitting(inner->height, frame_height, area.size.height, least.height)};
  TOVLANE_TRY(windows.set_size(label, page));
  return PhysicalSize{frame_width + static_cast<uint32_t>(to_physical(page.width, *scale)),
                      frame_height + static_cast<uint32_t>(to_physical(page.height, *scale))};
}

// Centres the whole frame in the work area of the panel's monitor.
Expected<void, std::string> centre_on_panel_monitor(WindowSystem& windows, const std::string& label,
                                                    const WindowSpec& spec) {
  const std::optional<Monitor> monitor = panel_monitor(windows);
  if (!monitor) return {};
  const PhysicalRect& area = monitor->work_area;
  auto size = fit_in(windows, label, area, spec);
  if (!size.ok()) return fail(size.error());
  return windows.set_position(label, {centred(area.position.x, area.size.width, size->width),
                                      centred(area.position.y, area.size.height, size->height)});
}

}  // namespace

WindowSpec settings_window_spec() {
  WindowSpec spec;
  spec.label = "settings";
  spec.page = "settings.html";
  spec.title = "Tovlane settings";
  spec.inner_size = {560, 720};
  spec.min_inner_size = LogicalSize{460, 420};
  return spec;
}

Expected<void, std::string> show_settings(App& app) {
  WindowSystem& windows = app.windows();
  WindowSpec spec = settings_window_spec();
  if (windows.has_window(spec.label)) {
    auto visible = windows.is_visible(spec.label);
    if (!visible.ok()) return fail(visible.error());
    if (*visible) return windows.focus(spec.label);  // open already: it stays where the user put it
  } else {
    // Hidden until it is placed, so that it never shows elsewhere first.
    spec.visible = false;
    TOVLANE_TRY(windows.create_window(spec));
  }
  TOVLANE_TRY(centre_on_panel_monitor(windows, spec.label, spec));
  TOVLANE_TRY(windows.show(spec.label));
  return windows.focus(spec.label);
}

CommandResult open_settings(App& app, const Call&) {
  auto shown = show_settings(app);
  if (!shown.ok()) return fail(shown.error());
  return JsonText::null();
}

}  // namespace tovlane::desktop
