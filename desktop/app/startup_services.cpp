#include "desktop/app/startup_services.h"

#include <thread>

namespace tovlane::desktop {

// The least each feature asks for: nothing to load, build or start yet.
StepResult StartupServices::make_accessory(App&) { return {}; }
StepResult StartupServices::load_placement(App&) { return {}; }
StepResult StartupServices::convert_main_panel(App&) { return {}; }
StepResult StartupServices::nudge_submenu(App&, TrayParts& tray) {
  tray.nudges_submenu = true;
  return {};
}
void StartupServices::refresh_nudges(App&, ListFacade&) {}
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
StepResult StartupServices::create_wheel(App&) { return {}; }
StepResult StartupServices::load_toggle_shortcut(App&) { return {}; }
void StartupServices::start_shortcut(App&) {}
StepResult StartupServices::open_at_login_item(App&, TrayParts& tray) {
  tray.open_at_login_item = true;
  return {};
}
StepResult StartupServices::update_item(App&, TrayParts& tray) {
  tray.update_item = true;
  return {};
}
StepResult StartupServices::build_tray(App&, const TrayParts&) { return {}; }
void StartupServices::start_services(App&) {}

}  // namespace tovlane::desktop
