#pragma once
// The global toggle shortcut's handler: a press tells the pages to show or
// hide the panel; a release does nothing.
#include "desktop/framework/app.h"

namespace tovlane::desktop {

enum class ShortcutState { pressed, released };

void on_toggle_hotkey(App& app, ShortcutState state);

}  // namespace tovlane::desktop
