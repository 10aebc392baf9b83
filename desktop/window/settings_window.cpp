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

Expected<void, std::string> centre_on_panel_monitor(WindowSystem& windows, const std::string& label) {
  const std::optional<Monitor> monitor = panel_monitor(windows);
  if (!monitor) return {};
  auto size = windows.outer_size(label);
  if (!size.ok()) return fail(size.error());
  const PhysicalRect& area = monitor->work_area;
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
  TOVLANE_TRY(centre_on_panel_monitor(windows, spec.label));
  TOVLANE_TRY(windows.show(spec.label));
  return windows.focus(spec.label);
}

CommandResult open_settings(App& app, const Call&) {
  auto shown = show_settings(app);
  if (!shown.ok()) return fail(shown.error());
  return JsonText::null();
}

}  // namespace tovlane::desktop
