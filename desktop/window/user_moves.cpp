#include "desktop/window/user_moves.h"

#include <cstdlib>

#include "desktop/window/anchored_position.h"
#include "desktop/window/floating_panel.h"
#include "desktop/window/placement.h"

namespace tovlane::desktop::window {

namespace {

// A move counts when it exceeds this many physical pixels on an axis.
constexpr int64_t kMoveThreshold = 3;

bool displaced(PhysicalPoint position, PhysicalPoint placed) {
  return std::llabs(int64_t{position.x} - placed.x) > kMoveThreshold ||
         std::llabs(int64_t{position.y} - placed.y) > kMoveThreshold;
}

// The panel the user dropped becomes the anchor, where it stands.
WindowResult<void> adopt(App& app, const std::string& label, PhysicalPoint position, Placement& placement) {
  WindowSystem& windows = app.windows();
  auto monitor = windows.current_monitor(label);
  if (!monitor.ok()) return fail(monitor.error());
  if (!*monitor) return {};
  auto size = windows.outer_size(label);
  if (!size.ok()) return fail(size.error());
  const Monitor& on = **monitor;
  const Anchor anchor = anchor::anchor_for(PhysicalRect{position, *size}, on.work_area, on.name, on.scale);
  placement.save(anchor);
  placement.record_placement(position);
  app.events().emit(kGrowsUpEvent, anchor.vertical == Edge::end);
  return {};
}

}  // namespace

WindowResult<void> adopt_user_move(App& app, const std::string& label, bool periodic) {
  auto position = app.windows().outer_position(label);
  if (!position.ok()) return fail(position.error());
  Placement& placement = app.state().state<Placement>();
  const bool moved = placement.see_position(*position);
  // A drag that keeps moving stays open until it has rested a while.
  if (moved && placement.is_dragging()) placement.extend_drag();
  // The program's own placement may still be taking effect.
  if (placement.in_quiet_window()) return {};
  const std::optional<PhysicalPoint> placed = placement.last_placed();
  if (!placed || !displaced(*position, *placed)) return {};
  if (placement.is_dragging()) {
    if (periodic && moved) return {};  // adopted once it rests
    return adopt(app, label, *position, placement);
  }
  // Something else moved the panel: back to the anchor once it rests.
  if (periodic && !moved) return reposition(app, label);
  return {};
}

bool stands_where_placed(App& app, const std::string& label) {
  auto position = app.windows().outer_position(label);
  if (!position.ok()) return false;
  const Placement& placement = app.state().state<Placement>();
  if (placement.is_dragging() || placement.in_quiet_window() || !placement.knows_monitors()) return false;
  const std::optional<PhysicalPoint> placed = placement.last_placed();
  return placed && !displaced(*position, *placed);
}

WindowResult<void> reposition(App& app, const std::string& label) {
  WindowSystem& windows = app.windows();
  auto size = windows.outer_size(label);
  if (!size.ok()) return fail(size.error());
  auto scale = windows.scale_factor(label);
  if (!scale.ok()) return fail(scale.error());
  const double width = size->width / *scale;
  const double height = size->height / *scale;
  auto anchored = anchored_position(app, label, width, height);
  if (!anchored.ok()) return fail(anchored.error());
  if (!*anchored) return {};
  const PhysicalPoint position = (*anchored)->position;
  // Recorded before the move, so the quiet window covers the move's lag.
  app.state().state<Placement>().record_placement(position);
  scale = windows.scale_factor(label);
  if (!scale.ok()) return fail(scale.error());
  // Whichever window was asked about, the panel placed is the main one.
  return panel::set_frame(app, "main", position.x / *scale, position.y / *scale, width, height);
}

WindowResult<void> move_to(App& app, const std::string& label, PhysicalPoint position) {
  app.state().state<Placement>().record_placement(position);
  return app.windows().set_position(label, position);
}

}  // namespace tovlane::desktop::window
