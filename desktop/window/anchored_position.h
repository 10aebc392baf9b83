#pragma once
// Where the main panel goes for a size: the anchor applied to the work area
// of the anchor's monitor (else the window's own, else the primary one).
#include <optional>
#include <string>

#include "desktop/framework/app.h"
#include "desktop/framework/window_system.h"

namespace tovlane::desktop::window {

struct AnchoredPosition {
  PhysicalPoint position;  // top-left corner, physical pixels
  double scale = 1.0;      // the chosen monitor's scale factor
  bool operator==(const AnchoredPosition&) const = default;
};

// The position for a panel of `width` x `height` logical points, kept inside
// the work area unless it is larger; none when no monitor is known at all.
// Needs the registered `Placement`.
WindowResult<std::optional<AnchoredPosition>> anchored_position(App& app, const std::string& label, double width,
                                                                double height);

}  // namespace tovlane::desktop::window
