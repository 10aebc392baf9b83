#include "desktop/commands/window_commands.h"

#include "desktop/commands/usage_commands.h"

namespace tovlane::desktop::commands {

namespace {

constexpr const char* kDefaultShortcutLabel = "⇧⌘Space";

CommandResult null_or_error(const WindowResult<void>& outcome) {
  if (!outcome.ok()) return fail(outcome.error());
  return nlohmann::json(nullptr);
}

nlohmann::json default_shortcut_view() {
  nlohmann::json view = nlohmann::json::object();
  view["label"] = kDefaultShortcutLabel;
  view["isDefault"] = true;
  return view;
}

}  // namespace

CommandResult set_mode(App& app, const std::string& window, const ModeRequest& request) {
  WindowSystem& windows = app.windows();
  if (request.mode == window::Mode::hidden) return null_or_error(windows.hide(window));
  return null_or_error(windows.show(window));
}

CommandResult window_grows_up(App&, const std::string&) {
  // The default anchor's vertical edge is the top one.
  return nlohmann::json(false);
}

CommandResult begin_drag(App&, const std::string&) { return nlohmann::json(nullptr); }

CommandResult nudge(App&, const std::string&) { return nlohmann::json(nullptr); }

CommandResult open_wheel(App& app, const Uuid& id, double x, double y) {
  WindowSystem& windows = app.windows();
  if (!windows.has_window("main") || !windows.has_window("wheel")) return nlohmann::json(nullptr);
  if (auto shown = windows.show("wheel"); !shown.ok()) return fail(shown.error());
  // `Opened` keeps its keys in this order: itemId, x, y, up.
  nlohmann::ordered_json opened;
  opened["itemId"] = id.to_string();
  opened["x"] = x;
  opened["y"] = y;
  opened["up"] = false;
  app.events().emit_json("wheel-open", opened.dump());
  app.events().emit("wheel-shown", true);
  record_usage(app, "wheel-opened");
  return nlohmann::json(nullptr);
}

CommandResult close_wheel(App& app, bool) {
  WindowSystem& windows = app.windows();
  if (!windows.has_window("wheel")) return nlohmann::json(nullptr);
  auto visible = windows.is_visible("wheel");
  if (!visible.ok()) return fail(visible.error());
  if (!*visible) return nlohmann::json(nullptr);
  if (auto hidden = windows.hide("wheel"); !hidden.ok()) return fail(hidden.error());
  app.events().emit("wheel-shown", false);
  return nlohmann::json(nullptr);
}

CommandResult toggle_shortcut(App&) { return default_shortcut_view(); }

CommandResult set_toggle_shortcut(App&, const std::optional<std::string>& accelerator) {
  if (!accelerator) return default_shortcut_view();
  return fail(std::string("The show-or-hide shortcut cannot be changed in this build."));
}

CommandResult pause_toggle_shortcut(App&, bool) { return nlohmann::json(nullptr); }

}  // namespace tovlane::desktop::commands
