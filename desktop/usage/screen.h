#pragma once
// The primary screen's size in logical pixels, as the events tell it.
#include <optional>
#include <string>

#include "desktop/framework/geometry.h"
#include "desktop/framework/window_system.h"

namespace tovlane::desktop::usage {

// The monitor's full size (not its work area) divided by its scale, each
// side rounded to the nearest whole number, halves away from zero:
// "1512x982". None without a monitor or with a scale that is not positive.
std::optional<std::string> screen_text(const std::optional<Monitor>& monitor);

// The same for the window system's primary monitor.
std::optional<std::string> measure_screen(WindowSystem& windows);

}  // namespace tovlane::desktop::usage
