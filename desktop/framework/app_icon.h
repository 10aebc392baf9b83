#pragma once
// The application icon built into the executable: config/icons/32x32.png,
// a 32 by 32 RGBA image. It is the default window icon, which the status-bar
// item shows too.
#include <span>

namespace tovlane::desktop {

std::span<const unsigned char> app_icon_png();

}  // namespace tovlane::desktop
