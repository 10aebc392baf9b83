/*
 * Adds the update item to the app's status bar, or fails with a message when the app has none.
 */
#include "desktop/updates/update_menu.h"

#include "desktop/updates/updates.h"

namespace tovlane::desktop::updates {

Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app) {
  std::shared_ptr<StatusBar> bar = status_bar_of(app);
  if (!bar) return fail(std::string("The status bar is unavailable."));
  return bar->plain_item("update", kCheckText, true);
}

}  // namespace tovlane::desktop::updates
