/*
 * Turns a monitor's frame and scale into text such as "1512x982"; measure_screen passes in the
 * window system's primary monitor.
 */
#include "desktop/usage/screen.h"

#include <cmath>

namespace tovlane::desktop::usage {

std::optional<std::string> screen_text(const std::optional<Monitor>& monitor) {
  // Written as !(scale > 0) so that NaN, which fails each comparison, is refused too; an infinite
  // scale would otherwise give "0x0".
  if (!monitor || !(monitor->scale > 0) || !std::isfinite(monitor->scale)) return std::nullopt;
  // llround rounds halves away from zero.
  const long long width = std::llround(monitor->frame.size.width / monitor->scale);
  const long long height = std::llround(monitor->frame.size.height / monitor->scale);
  return std::to_string(width) + "x" + std::to_string(height);
}

std::optional<std::string> measure_screen(WindowSystem& windows) { return screen_text(windows.primary_monitor()); }

}  // namespace tovlane::desktop::usage
