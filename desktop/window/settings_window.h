#pragma once
// The settings window: at most one, found again by its label.
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"
#include "desktop/framework/window_spec.h"

namespace tovlane::desktop {

WindowSpec settings_window_spec();

// Shows and focuses the settings window, creating it when it is missing;
// a window that was not open comes up centred in the work area of the main
// panel's monitor.
// Callable from any thread.
Expected<void, std::string> show_settings(App& app);

// Page command: no arguments, reply null.
CommandResult open_settings(App& app, const Call& call);

}  // namespace tovlane::desktop
