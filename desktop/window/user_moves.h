#pragma once
// The user's drags of the main panel: a drag that is still inside its drag
// window becomes the panel's new anchor.
#include <string>

#include "desktop/framework/app.h"
#include "desktop/framework/window_system.h"

namespace tovlane::desktop::window {

// Adopts a user's drag of the window as the new anchor. `periodic` is true
// from the pointer thread, false before a display mode places the panel.
// Drags are not tracked yet (no drag window ever opens), so there is never
// a drag to adopt.
WindowResult<void> adopt_user_move(App& app, const std::string& label, bool periodic);

}  // namespace tovlane::desktop::window
