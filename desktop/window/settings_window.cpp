#include "desktop/window/settings_window.h"

namespace tovlane::desktop {

WindowSpec settings_window_spec() {
  WindowSpec spec;
  spec.label = "settings";
  spec.page = "settings.html";
  spec.title = "Tovlane settings";
  spec.inner_size = {560, 720};
  spec.min_inner_size = LogicalSize{460, 420};
  return spec;
}

Expected<void, std::string> show_settings(App& app) {
  WindowSystem& windows = app.windows();
  const WindowSpec spec = settings_window_spec();
  if (windows.has_window(spec.label)) {
    TOVLANE_TRY(windows.show(spec.label));
    return windows.focus(spec.label);
  }
  // Created visible, so it is not shown separately.
  TOVLANE_TRY(windows.create_window(spec));
  return windows.focus(spec.label);
}

CommandResult open_settings(App& app, const Call&) {
  auto shown = show_settings(app);
  if (!shown.ok()) return fail(shown.error());
  return JsonText::null();
}

}  // namespace tovlane::desktop
