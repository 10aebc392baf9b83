#pragma once
// The status-bar menu's "update" item. Update checks arrive later; until then
// choosing the item does nothing.
#include <memory>
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"

namespace tovlane::desktop::updates {

// The "update" item, "Check for updates…".
Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app);

// The item was chosen. Main thread.
void menu_clicked(App& app);

}  // namespace tovlane::desktop::updates
