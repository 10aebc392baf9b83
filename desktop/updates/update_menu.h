#pragma once
// The status-bar menu's "update" item, "Check for updates…", made by the
// start-up and handed to the update module, which alone changes it.
#include <memory>
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"

namespace tovlane::desktop::updates {

// The idle item: "Check for updates…", enabled.
Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app);

}  // namespace tovlane::desktop::updates
