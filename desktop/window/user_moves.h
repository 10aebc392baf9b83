#pragma once
// Moves of the main panel that the program did not make: a user's drag
// becomes the new anchor, anything else is undone once the panel rests.
#include <string>

#include "desktop/framework/app.h"
#include "desktop/framework/window_system.h"

namespace tovlane::desktop::window {

// The event sent after a drag was adopted: whether the new anchor is at
// the bottom, so the panel grows upward.
inline constexpr std::string_view kGrowsUpEvent = "grows-up";

// Looks at where the window stands now. Inside an open drag window a
// displaced panel becomes the new anchor (`periodic`: only once it rests);
// outside one, a displaced panel that rests is put back (`periodic` only).
// `periodic` is true from the pointer tick, false before a display mode
// places the panel. Needs the registered `Placement`.
WindowResult<void> adopt_user_move(App& app, const std::string& label, bool periodic);

// Whether the panel stands where the program put it, with neither a drag
// nor a placement of the program's own under way, and the monitors known: a
// periodic look would change nothing until the panel or the monitors change.
bool stands_where_placed(App& app, const std::string& label);

// Puts the main panel at its anchored position for its current size.
WindowResult<void> reposition(App& app, const std::string& label);

// Moves the window to a physical position, as a placement of the program's.
WindowResult<void> move_to(App& app, const std::string& label, PhysicalPoint position);

}  // namespace tovlane::desktop::window
