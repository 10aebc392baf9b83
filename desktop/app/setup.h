#pragma once
// The start-up hook: runs once on the main thread when the event loop is
// ready, before any page command. Opens the list, registers every long-lived
// object, wires the sync client and the deep links, builds the status-bar
// menu and starts the background services, in a fixed order.
#include <memory>
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/deep_links.h"
#include "desktop/app/config.h"
#include "desktop/app/startup_services.h"
#include "desktop/framework/app.h"
#include "desktop/state/open_list.h"

namespace tovlane::desktop {

struct SetupOptions {
  ListOpener list_opener = default_list_opener();
  std::shared_ptr<StartupServices> services = std::make_shared<StartupServices>();
  std::string version = kVersionText;  // the configuration's version
};

// The first error of a step that ends start-up, unchanged; the caller stops
// the process with "Failed to setup app: " and that text.
Expected<void, std::string> setup_app(App& app, DeepLinks& links, const SetupOptions& options);

}  // namespace tovlane::desktop
