#include "desktop/window/display_modes.h"

#include <algorithm>

#include "desktop/window/anchored_position.h"
#include "desktop/window/floating_panel.h"
#include "desktop/window/placement.h"
#include "desktop/window/user_moves.h"

namespace tovlane::desktop::window {

namespace {

constexpr double kListWidth = 360;
constexpr double kMinimalSide = 28;
constexpr double kTopTenHeight = 560;
constexpr uint32_t kMostGlanceRows = 10;

// The panel is always the window labelled "main".
const std::string kMainPanel = "main";

}  // namespace

double glance_height(uint32_t rows, uint32_t captions, bool compact) {
  const uint32_t shown = rows == 0 ? 1 : std::min(rows, kMostGlanceRows);
  const uint32_t captioned = std::min(shown, captions);
  return 50.0 + 41.0 * (shown - 1) + 16.0 * captioned + (compact ? 0.0 : 54.0);
}

LogicalSize mode_size(Mode mode, uint32_t rows, uint32_t captions, bool compact) {
  switch (mode) {
    case Mode::hidden: return {};
    case Mode::minimal: return {kMinimalSide, kMinimalSide};
    case Mode::glance: return {kListWidth, glance_height(rows, captions, compact)};
    case Mode::top_ten: return {kListWidth, kTopTenHeight};
  }
  return {};
}

WindowResult<void> show_mode(App& app, const std::string& label, Mode mode, uint32_t rows, uint32_t captions,
                             bool compact) {
  WindowSystem& windows = app.windows();
  // Hiding leaves the placement state alone.
  if (mode == Mode::hidden) return windows.hide(label);

  const LogicalSize size = mode_size(mode, rows, captions, compact);
  // A drag still under way becomes the anchor before the new size is placed.
  TOVLANE_TRY(adopt_user_move(app, label, false));
  auto anchored = anchored_position(app, label, size.width, size.height);
  if (!anchored.ok()) return fail(anchored.error());
  if (!*anchored) {
    // No monitor at all: resize where it stands.
    TOVLANE_TRY(windows.set_size(label, size));
  } else {
    const AnchoredPosition& placed = **anchored;
    // Recorded before the move, so the quiet window covers it.
    app.state().state<Placement>().record_placement(placed.position);
    auto scale = windows.scale_factor(label);
    if (!scale.ok()) return fail(scale.error());
    TOVLANE_TRY(panel::set_frame(app, kMainPanel, placed.position.x / *scale, placed.position.y / *scale,
                                 size.width, size.height));
  }
  // The frame is set by now (on the main thread it changes at once), so a
  // panel shown from hidden appears at its new size and place.
  panel::show(app, kMainPanel);
  return {};
}

}  // namespace tovlane::desktop::window
