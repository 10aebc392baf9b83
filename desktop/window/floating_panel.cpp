#include "desktop/window/floating_panel.h"

namespace tovlane::desktop::panel {

WindowResult<void> convert(App& app, const std::string& label, PanelLevel level, std::string_view focus_event) {
  // The window system calls the handler on the main thread, where emitting
  // only queues the event for the pages: the window system never waits.
  return app.windows().make_panel(label, level, [&app, event = std::string(focus_event)](bool key) {
    app.events().emit(event, key);
  });
}

WindowResult<void> set_frame(App& app, const std::string& label, double x, double y, double width, double height) {
  app.windows().set_panel_frame(label, LogicalRect{x, y, width, height});
  return {};
}

void show(App& app, const std::string& label) { app.windows().show_panel(label); }

void hide(App& app, const std::string& label) {
  if (app.windows().is_panel(label)) (void)app.windows().hide(label);
}

bool is_key(App& app, const std::string& label) { return app.windows().is_key(label); }

void make_key_window(App& app, const std::string& label) { app.windows().make_key(label); }

}  // namespace tovlane::desktop::panel
