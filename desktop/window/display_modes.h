#pragma once
// The panel's display modes as window work: hidden hides the panel; every
// other mode gives it the mode's size at its anchored position and brings it
// to the front without taking the keyboard focus.
#include <cstdint>
#include <string>

#include "desktop/framework/app.h"
#include "desktop/framework/window_system.h"
#include "desktop/window/mode.h"

namespace tovlane::desktop::window {

// The glance's height in logical points for its rows (0 counts as 1, at most
// 10), the rows with a caption line and whether the add field is left out.
double glance_height(uint32_t rows, uint32_t captions, bool compact);

// The mode's size in logical points; hidden has none of its own (0 x 0).
LogicalSize mode_size(Mode mode, uint32_t rows, uint32_t captions, bool compact);

// Shows the window in the mode. Main thread; needs the registered
// `Placement`. Fails with the framework's text of the call that failed.
WindowResult<void> show_mode(App& app, const std::string& label, Mode mode, uint32_t rows, uint32_t captions,
                             bool compact);

}  // namespace tovlane::desktop::window
