#pragma once
// What the status-bar menu's entries do.
#include <string>

#include "desktop/framework/app.h"
#include "desktop/panel/nudges.h"

namespace tovlane::desktop {

// The handler of the menu's choices, by entry id. Main thread.
void on_tray_menu(App& app, const std::string& id);

// Carries out a choice in the Nudges submenu. "Nudge now" only tells the
// pages; the interval and the sound are list changes, followed by a nudge
// refresh, "items-changed" and a wake-up of the sync client. A failure is
// silent, and the submenu's marks go back to the state in force. Main thread.
void apply_menu_action(App& app, const NudgeAction& action);

}  // namespace tovlane::desktop
