#include "desktop/shell/tray_menu.h"

#include "desktop/panel/toggle_shortcut.h"
#include "desktop/shell/menu_handler.h"

namespace tovlane::desktop {

Expected<void, std::string> build_tray(App& app, std::shared_ptr<Submenu> nudges,
                                       std::shared_ptr<MenuItem> open_at_login,
                                       std::shared_ptr<MenuItem> update) {
  std::shared_ptr<StatusBar> bar = status_bar_of(app);
  if (!bar) return fail(std::string("The status bar is unavailable."));

  auto toggle = shortcut::menu_item(app);
  if (!toggle) return fail(toggle.error());
  auto settings = bar->plain_item("contexts", "Settings\u2026", true);
  if (!settings) return fail(settings.error());
  auto quit = bar->plain_item("quit", "Quit Tovlane", true);
  if (!quit) return fail(quit.error());

  StatusItemSpec spec;
  spec.id = "tovlane";
  spec.tooltip = "Tovlane";
  // No icon of its own: the item shows the application's default window icon.
  spec.menu = {*toggle, *settings, std::move(nudges), std::move(open_at_login),
               MenuSeparator{}, std::move(update), *quit};
  // The app lives as long as the process, and so does the item.
  return bar->create_status_item(std::move(spec), [&app](const std::string& id) { on_tray_menu(app, id); });
}

}  // namespace tovlane::desktop
