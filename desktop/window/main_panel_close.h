#pragma once
// The main panel lives as long as the app: a close request (Alt+F4, a window
// manager's close) hides it as the toggle shortcut does, so that the
// shortcut shows it again with the page as it was.
#include "desktop/framework/app.h"
#include "desktop/framework/window_system.h"

namespace tovlane::desktop::window {

// From now on a close request on "main" sends the pages "toggle-hidden"
// while the panel shows; a hidden panel is left hidden. Main thread.
WindowResult<void> hide_main_panel_on_close_request(App& app);

}  // namespace tovlane::desktop::window
