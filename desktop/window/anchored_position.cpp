#include "desktop/window/anchored_position.h"

#include <algorithm>
#include <limits>

#include "desktop/window/placement.h"

namespace tovlane::desktop::window {

namespace {

// The anchor's own monitor when it names one that is attached (byte for
// byte; nameless monitors never match), else the window's, else the primary.
WindowResult<std::optional<Monitor>> choose_monitor(WindowSystem& windows, const std::string& label,
                                                    const Anchor& anchor) {
  if (anchor.monitor) {
    for (Monitor& monitor : windows.monitors()) {
      if (monitor.name == anchor.monitor) return std::optional<Monitor>(std::move(monitor));
    }
  }
  auto current = windows.current_monitor(label);
  if (!current.ok()) return fail(current.error());
  std::optional<Monitor> primary = windows.primary_monitor();
  return *current ? *current : primary;
}

// One axis: the inset from the anchored edge, then clamped into the work
// area, its start edge winning when the panel is larger than the area.
int32_t place(Edge edge, int32_t inset, int32_t size, int32_t area_position, uint32_t area_size) {
  const int64_t area_end = static_cast<int64_t>(area_position) + area_size;
  int64_t candidate = edge == Edge::start ? static_cast<int64_t>(area_position) + inset
                                          : area_end - inset - size;
  candidate = std::max(std::min(candidate, area_end - size), static_cast<int64_t>(area_position));
  return static_cast<int32_t>(std::clamp<int64_t>(candidate, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

WindowResult<std::optional<AnchoredPosition>> anchored_position(App& app, const std::string& label, double width,
                                                                double height) {
  const Anchor anchor = app.state().state<Placement>().anchor();
  auto monitor = choose_monitor(app.windows(), label, anchor);
  if (!monitor.ok()) return fail(monitor.error());
  if (!*monitor) return std::optional<AnchoredPosition>();

  const double scale = (*monitor)->scale;
  const PhysicalRect& area = (*monitor)->work_area;
  const PhysicalPoint position{
      place(anchor.horizontal, to_physical(anchor.inset_x, scale), to_physical(width, scale), area.position.x,
            area.size.width),
      place(anchor.vertical, to_physical(anchor.inset_y, scale), to_physical(height, scale), area.position.y,
            area.size.height)};
  return std::optional<AnchoredPosition>(AnchoredPosition{position, scale});
}

}  // namespace tovlane::desktop::window
