/*
 * Turns a window's position into an anchor. axis_for picks the nearer edge and the distance for
 * one axis, and anchor_for joins the results for x and y.
 */
#include "desktop/window/anchor.h"

#include <algorithm>
#include <cstdint>

namespace tovlane::desktop::anchor {

namespace {

struct Axis {
  window::Edge edge;
  double inset;
};

// Wide integers: a far-off position plus a large size cannot overflow.
Axis axis_for(int64_t position, int64_t size, int64_t area_position, int64_t area_size, double scale) {
  // For an area from 0 to 1000 and a window at 700 of size 200, the centre 800 lies past 500, so
  // the edge is end and the distance 1000 - 900 = 100; at scale 2 that is 50 points.
  const int64_t centre = position + size / 2;
  const int64_t area_centre = area_position + area_size / 2;
  const bool end = centre > area_centre;
  const int64_t raw = end ? (area_position + area_size) - (position + size) : position - area_position;
  // Clamped before scaling, so a window sticking out gives 0. The scale is a divisor and must not
  // be zero.
  return {end ? window::Edge::end : window::Edge::start, static_cast<double>(std::max<int64_t>(raw, 0)) / scale};
}

}  // namespace

window::Anchor anchor_for(const PhysicalRect& window, const PhysicalRect& work_area,
                          const std::optional<std::string>& monitor_name, double scale) {
  const Axis x = axis_for(window.position.x, window.size.width, work_area.position.x, work_area.size.width, scale);
  const Axis y = axis_for(window.position.y, window.size.height, work_area.position.y, work_area.size.height, scale);
  return {monitor_name, x.edge, y.edge, x.inset, y.inset};
}

}  // namespace tovlane::desktop::anchor
