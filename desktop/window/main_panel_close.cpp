#include "desktop/window/main_panel_close.h"

namespace tovlane::desktop::window {

WindowResult<void> hide_main_panel_on_close_request(App& app) {
  return app.windows().on_close_request("main", [&app] {
    // The page owns the hidden state and hides the window itself; a second
    // toggle would show a hidden panel again.
    auto visible = app.windows().is_visible("main");
    if (visible.ok() && *visible) app.events().emit("toggle-hidden", nullptr);
  });
}

}  // namespace tovlane::desktop::window
