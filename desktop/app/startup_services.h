#pragma once
// The start-up steps that belong to other features: panel placement and
// conversion, nudges, the server client and the sync client, the wheel, the
// toggle shortcut, open at login, updates and the background services. Tests
// replace them.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/base/expected.h"
#include "core/sync/http.h"
#include "desktop/commands/account_commands.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"
#include "desktop/panel/autostart.h"
#include "desktop/panel/sound_player.h"
#include "desktop/state/lists.h"
#include "desktop/usage/usage.h"

namespace tovlane::desktop {

using StepResult = Expected<void, std::string>;

// The entries that the status-bar menu shows and the features keep, made
// by their steps and handed to the status-bar step.
struct TrayParts {
  std::shared_ptr<Submenu> nudges_submenu;
  std::shared_ptr<MenuItem> open_at_login_item;
  std::shared_ptr<MenuItem> update_item;
};

// The server client's settings, fixed at start-up.
struct Endpoints {
  std::string api;
  std::string identity;
  std::string user_agent;  // "Tovlane/" and the version
  // Tests only: the one CA to trust (a test peer's); empty in the app, which
  // trusts the system's certificates.
  std::string ca_file;
};

class StartupServices {
 public:
  virtual ~StartupServices() = default;

  virtual StepResult make_accessory(App&);                     // 1 (a failure is ignored)
  virtual StepResult load_placement(App&);                     // 3
  virtual StepResult convert_main_panel(App&);                 // 4 ("main" exists)
  virtual StepResult nudge_submenu(App&, TrayParts& tray);     // 5
  // What nudges play their sound on: the desktop's sound theme.
  virtual std::shared_ptr<SoundPlayer> sound_player();
  virtual void refresh_nudges(App&, ListFacade& list);         // 6
  virtual StepResult install_crypto_provider();                // 8 (a failure is ignored)
  virtual Endpoints endpoints(const std::string& version);     // 9
  virtual Expected<std::shared_ptr<const sync::Server>, std::string> make_server(const Endpoints& endpoints);  // 10
  // The client, listened to by the desktop; it is registered by start-up.
  virtual std::shared_ptr<AccountClient> make_client(App&, Lists lists, std::shared_ptr<const sync::Server> server,
                                                     const std::filesystem::path& data_dir);  // 11
  // Runs `body` on a thread of its own: each sign-in link's, the sync loop's
  // and the event stream's (13, 14, and links opened later).
  virtual void start_thread(std::function<void()> body);
  virtual StepResult create_wheel(App&);                       // 15
  virtual StepResult load_toggle_shortcut(App&);               // 16
  virtual void start_shortcut(App&);                           // 16
  virtual StepResult open_at_login_item(App&, TrayParts& tray);  // 17
  // Where opening at login is kept: the desktop's autostart folder.
  virtual std::shared_ptr<LoginItems> login_items(App&);
  virtual StepResult update_item(App&, TrayParts& tray);         // 18
  virtual StepResult build_tray(App&, const TrayParts& tray);    // 19
  virtual usage::StartOptions usage_options(const std::string& version);  // 20
  virtual StepResult start_services(App&, const std::string& version);  // 20: usage first, the clock last

 protected:
  std::shared_ptr<MenuItem> update_item_;  // made at 18, handed to the update module at 20
};

}  // namespace tovlane::desktop
