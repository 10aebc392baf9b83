#include "desktop/updates/update_menu.h"

namespace tovlane::desktop::updates {

Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app) {
  std::shared_ptr<StatusBar> bar = status_bar_of(app);
  if (!bar) return fail(std::string("The status bar is unavailable."));
  return bar->plain_item("update", "Check for updates\u2026", true);
}

void menu_clicked(App&) {}

}  // namespace tovlane::desktop::updates
