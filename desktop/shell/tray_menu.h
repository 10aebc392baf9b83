#pragma once
// The status-bar item and its menu: show or hide, settings, nudges, open at
// login, updates and quit.
#include <memory>
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"

namespace tovlane::desktop {

// Builds the item "tovlane" with its seven entries and installs the menu
// handler. The toggle item comes from the registered ToggleShortcut; the
// other three parts are made by the start-up hook. Main thread, once.
Expected<void, std::string> build_tray(App& app, std::shared_ptr<Submenu> nudges,
                                       std::shared_ptr<MenuItem> open_at_login,
                                       std::shared_ptr<MenuItem> update);

}  // namespace tovlane::desktop
