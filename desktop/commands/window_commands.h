#pragma once
// The window, nudge and shortcut commands.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/uuid.h"
#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"
#include "desktop/panel/nudges.h"
#include "desktop/panel/toggle_shortcut.h"
#include "desktop/window/mode.h"
#include "desktop/window/placement.h"

namespace tovlane::desktop::commands {

struct ModeRequest {
  window::Mode mode;
  std::uint32_t rows;
  std::uint32_t captions;
  bool compact;
};

CommandResult set_mode(App& app, const std::string& window, const ModeRequest& request);
// Whether the panel grows upward: its anchor's vertical edge is the bottom.
CommandResult window_grows_up(const window::Placement& placement);
// The user pressed the mouse on the panel to drag it: opens the drag window.
CommandResult begin_drag(window::Placement& placement);
// Shakes the calling window and plays the nudge sound when it is on.
CommandResult nudge(App& app, const std::string& window, Nudges& nudges);
CommandResult open_wheel(App& app, const Uuid& id, double x, double y);
CommandResult close_wheel(App& app, bool refocus);
CommandResult toggle_shortcut(ToggleShortcut& shortcut);
CommandResult set_toggle_shortcut(App& app, const std::optional<std::string>& accelerator);
CommandResult pause_toggle_shortcut(App& app, bool paused);

}  // namespace tovlane::desktop::commands
