#include "desktop/commands/window_commands.h"

#include "desktop/usage/usage.h"
#include "desktop/panel/toggle_shortcut.h"
#include "desktop/window/display_modes.h"

namespace tovlane::desktop::commands {

namespace {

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

CommandResult begin_drag(App&, const std::string&) { return JsonText::null(); }

CommandResult nudge(App&, const std::string&) { return JsonText::null(); }

namespace {

// Shows the wheel for the item at the pointer; nothing when the main panel
// or the wheel window is missing.
WindowResult<void> show_wheel(App& app, const Uuid& id, double x, double y) {
  WindowSystem& windows = app.windows();
  if (!windows.has_window("main") || !windows.has_window("wheel")) return {};
  if (auto shown = windows.show("wheel"); !shown.ok()) return fail(shown.error());
  // `Opened` keeps its keys in this order: itemId, x, y, up.
  nlohmann::ordered_json opened;
  opened["itemId"] = id.to_string();
  opened["x"] = x;
  opened["y"] = y;
  opened["up"] = false;
  app.events().emit_json("wheel-open", opened.dump());
  app.events().emit("wheel-shown", true);
  return {};
}

}  // namespace

CommandResult open_wheel(App& app, const Uuid& id, double x, double y) {
  auto opened = show_wheel(app, id, x, y);
  if (!opened.ok()) return fail(opened.error());
  // Also when there was no wheel to show: the page asked for it.
  usage::record(app, usage::UsageEvent::of(usage::UsageEvent::Kind::WheelOpened));
  return JsonText::null();
}

CommandResult close_wheel(App& app, bool) {
  WindowSystem& windows = app.windows();
  if (!windows.has_window("wheel")) return JsonText::null();
  auto visible = windows.is_visible("wheel");
  if (!visible.ok()) return fail(visible.error());
  if (!*visible) return JsonText::null();
  if (auto hidden = windows.hide("wheel"); !hidden.ok()) return fail(hidden.error());
  app.events().emit("wheel-shown", false);
  return JsonText::null();
}

CommandResult toggle_shortcut(ToggleShortcut& shortcut) { return view_reply(shortcut.view()); }

CommandResult set_toggle_shortcut(App&, const std::optional<std::string>& accelerator) {
  if (!accelerator) return view_reply(ShortcutView{kDefaultToggleLabel, true});
  return fail(std::string("The show-or-hide shortcut cannot be changed in this build."));
}

CommandResult pause_toggle_shortcut(App&, bool) { return JsonText::null(); }

}  // namespace tovlane::desktop::commands
