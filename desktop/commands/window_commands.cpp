/*
 * Carries page requests about the window mode, dragging, nudges, the wheel and the toggle shortcut
 * to the code that performs them, and shapes the replies. Reading the shortcut uses the object
 * passed in, while setting or pausing it looks up the `ToggleShortcut` in the managed state, so
 * one must be registered there.
 */
#include "desktop/commands/window_commands.h"

#include "desktop/panel/nudge_command.h"
#include "desktop/panel/toggle_shortcut.h"
#include "desktop/usage/usage.h"
#include "desktop/window/display_modes.h"
#include "desktop/window/wheel.h"

namespace tovlane::desktop::commands {

namespace {

// A `void` success has no value to send, so it becomes an explicit JSON null.
CommandResult null_or_error(const WindowResult<void>& outcome) {
  if (!outcome.ok()) return fail(outcome.error());
  return JsonText::null();
}

JsonText view_reply(const ShortcutView& view) { return JsonText::verbatim(serialize(view)); }

}  // namespace

CommandResult set_mode(App& app, const std::string& window, const ModeRequest& request) {
  return null_or_error(
      window::show_mode(app, window, request.mode, request.rows, request.captions, request.compact));
}

CommandResult window_grows_up(const window::Placement& placement) {
  return JsonText::of(placement.anchor().vertical == window::Edge::end);
}

CommandResult begin_drag(window::Placement& placement) {
  placement.extend_drag();
  return JsonText::null();
}

CommandResult nudge(App& app, const std::string& window, Nudges& nudges) {
  nudge::nudge(app, window, nudges);
  return JsonText::null();
}

CommandResult open_wheel(App& app, const Uuid& id, double x, double y) {
  auto opened = wheel::open(app, id.to_string(), x, y);
  // A failed open returns here, so it is not recorded as usage.
  if (!opened.ok()) return fail(opened.error());
  // Also when there was no wheel to show: the page asked for it.
  usage::record(app, usage::UsageEvent::of(usage::UsageEvent::Kind::WheelOpened));
  return JsonText::null();
}

CommandResult close_wheel(App& app, bool refocus) { return null_or_error(wheel::close(app, refocus)); }

CommandResult toggle_shortcut(ToggleShortcut& shortcut) { return view_reply(shortcut.view()); }

CommandResult set_toggle_shortcut(App& app, const std::optional<std::string>& accelerator) {
  // The reply is built from the view that `set` gives back, not from the requested accelerator.
  auto view = app.state().state<ToggleShortcut>().set(accelerator);
  if (!view.ok()) return fail(view.error());
  return view_reply(*view);
}

CommandResult pause_toggle_shortcut(App& app, bool paused) {
  app.state().state<ToggleShortcut>().pause(paused);
  return JsonText::null();
}

}  // namespace tovlane::desktop::commands
