/*
 * Emits "toggle-hidden" once per reported press; ignoring the release keeps one keystroke from
 * toggling twice.
 */
#include "desktop/app/toggle_hotkey.h"

namespace tovlane::desktop {

void on_toggle_hotkey(App& app, ShortcutState state) {
  if (state == ShortcutState::released) return;
  app.events().emit("toggle-hidden", nullptr);
}

}  // namespace tovlane::desktop
