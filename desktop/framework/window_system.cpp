/*
 * Puts the label, unquoted and unchanged, after a fixed prefix.
 */
#include "desktop/framework/window_system.h"

namespace tovlane::desktop {

std::string no_such_window(const std::string& label) { return "window not found: " + label; }

}  // namespace tovlane::desktop
