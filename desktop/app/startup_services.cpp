#include "desktop/app/startup_services.h"

#include <thread>

#include "desktop/panel/nudge_settings.h"
#include "desktop/panel/nudges.h"
#include "desktop/panel/open_at_login.h"
#include "desktop/panel/toggle_shortcut.h"
#include "desktop/shell/clock_watch.h"
#include "desktop/shell/tray_menu.h"
#include "desktop/updates/update_menu.h"
#include "desktop/updates/updates.h"
#include "desktop/usage/usage.h"
#include "desktop/window/floating_panel.h"
#include "desktop/window/placement.h"
#include "desktop/window/pointer_tracking.h"
#include "desktop/window/wheel.h"

namespace tovlane::desktop {

// The least each feature asks for: nothing to load, build or start yet.
StepResult StartupServices::make_accessory(App&) { return {}; }

StepResult StartupServices::load_placement(App& app) {
  auto placement = window::Placement::load(app);
  if (!placement.ok()) return fail(placement.error());
  app.state().manage(*placement);
  return {};
}

StepResult StartupServices::convert_main_panel(App& app) {
  return panel::convert(app, "main", PanelLevel::status, panel::kPanelFocusEvent);
}

StepResult StartupServices::nudge_submenu(App& app, TrayParts& tray) {
  auto parts = nudge::submenu(app);
  if (!parts.ok()) return fail(parts.error());
  app.state().manage(parts->nudges);
  tray.nudges_submenu = parts->submenu;
  return {};
}

// Before `Lists` exists: no other thread can reach the facade yet.
void StartupServices::refresh_nudges(App& app, ListFacade& list) { apply_nudge_settings(app, nudge_settings(list)); }

StepResult StartupServices::install_crypto_provider() { return {}; }

Endpoints StartupServices::endpoints(const std::string& version) {
  return {"https://api.tovlane.app", "https://id.tovlane.app", "Tovlane/" + version};
}

StepResult StartupServices::make_http(const Endpoints&) { return {}; }

std::shared_ptr<AccountClient> StartupServices::make_client(App& app, Lists lists, const std::filesystem::path&) {
  return local_account_client(app, std::move(lists));
}

void StartupServices::sign_in_from_link(App& app, const std::string& link) {
  // Without the sync service the link cannot be exchanged; the attempt is
  // the client's, and its failure is the client's status.
  if (auto client = app.state().try_state<AccountClient>()) (void)client->sign_in(link);
}

void StartupServices::start_sync_threads(App&) {}
StepResult StartupServices::create_wheel(App& app) { return wheel::create(app); }
// The default hotkey until the stored shortcut is read.
StepResult StartupServices::load_toggle_shortcut(App& app) {
  app.state().manage(std::make_shared<ToggleShortcut>());
  return {};
}
void StartupServices::start_shortcut(App&) {}

StepResult StartupServices::open_at_login_item(App& app, TrayParts& tray) {
  auto item = login::menu_item(app);
  if (!item.ok()) return fail(item.error());
  tray.open_at_login_item = *item;
  return {};
}

StepResult StartupServices::update_item(App& app, TrayParts& tray) {
  auto item = updates::menu_item(app);
  if (!item.ok()) return fail(item.error());
  tray.update_item = *item;
  update_item_ = *item;
  return {};
}

StepResult StartupServices::build_tray(App& app, const TrayParts& tray) {
  return desktop::build_tray(app, tray.nudges_submenu, tray.open_at_login_item, tray.update_item);
}

usage::StartOptions StartupServices::usage_options(const std::string& version) {
  usage::StartOptions options;
  options.version = version;
  return options;
}

// Usage reporting and the update timer first; the nudge timer comes with its
// feature; pointer tracking starts just before the clock thread, which is last.
StepResult StartupServices::start_services(App& app, const std::string& version) {
  TOVLANE_TRY(usage::start(app, usage_options(version)));
  updates::start(app, update_item_);
  window::track_pointer(app);
  return watch_clock(app);
}

}  // namespace tovlane::desktop
