#pragma once
// The main panel's anchor: the corner region of a monitor's work area it is
// pinned to. Whatever size the panel takes, its position is worked out from
// the anchor again, so a panel pinned to the bottom grows upward and one
// pinned to the right grows to the left.
#include <optional>
#include <string>

#include "desktop/framework/geometry.h"

namespace tovlane::desktop::window {

// Per axis: start is the left or top edge, end the right or bottom one.
enum class Edge { start, end };

// The default is the top-right corner, 10 points in from each edge.
struct Anchor {
  std::optional<std::string> monitor;  // none: the monitor the panel is on
  Edge horizontal = Edge::end;
  Edge vertical = Edge::start;
  double inset_x = 10.0;  // logical points from the work area's `horizontal` edge
  double inset_y = 10.0;  // likewise from its `vertical` edge
  bool operator==(const Anchor&) const = default;
};

}  // namespace tovlane::desktop::window

namespace tovlane::desktop::anchor {

// The anchor that keeps a window where it is: per axis, the edge nearer to
// the window's centre (start on a tie) and the window's distance from it (0
// for a window sticking out), in logical points of the monitor's scale.
window::Anchor anchor_for(const PhysicalRect& window, const PhysicalRect& work_area,
                          const std::optional<std::string>& monitor_name, double scale);

}  // namespace tovlane::desktop::anchor
