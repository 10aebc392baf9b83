/*
 * Each start-up step here builds or starts one feature, and a step that can fail passes on that
 * feature's message. Objects that other code looks up go into the app's managed state, while menu
 * entries travel in TrayParts, which the nudge, open-at-login and update steps fill before
 * build_tray reads it. The update entry is also kept in the object, because start_services needs
 * it again at the end. Steps reach helpers such as sound_player, login_items and usage_options
 * through virtual calls, so overriding a helper changes the step that uses it.
 */
#include "desktop/app/startup_services.h"

#include "core/sync/https.h"
#include "desktop/account/start.h"
#include "desktop/account/windows.h"
#include "desktop/app/config.h"
#include "desktop/app/toggle_hotkey.h"
#include "desktop/panel/nudge_settings.h"
#include "desktop/panel/nudge_thread.h"
#include "desktop/panel/nudges.h"
#include "desktop/panel/open_at_login.h"
#include "desktop/panel/toggle_shortcut.h"
#include "desktop/shell/clock_watch.h"
#include "desktop/shell/tray_menu.h"
#include "desktop/updates/update_menu.h"
#include "desktop/updates/updates.h"
#include "desktop/usage/usage.h"
#include "desktop/window/floating_panel.h"
#include "desktop/window/main_panel_close.h"
#include "desktop/window/placement.h"
#include "desktop/window/pointer_tracking.h"
#include "desktop/window/wheel.h"

namespace tovlane::desktop {

namespace {

// How sign-in messages name this kind of device.
constexpr const char* kDeviceNoun = "computer";

}  // namespace

// The least each feature asks for: nothing to load, build or start yet.
StepResult StartupServices::make_accessory(App&) { return {}; }

// The placement is registered only once it has loaded; after a failure the managed state holds
// none from this step.
StepResult StartupServices::load_placement(App& app) {
  auto placement = window::Placement::load(app);
  if (!placement.ok()) return fail(placement.error());
  app.state().manage(*placement);
  return {};
}

// The close-request handler belongs to the converted panel, so a failed conversion returns before
// it is installed.
StepResult StartupServices::convert_main_panel(App& app) {
  TOVLANE_TRY(panel::convert(app, "main", PanelLevel::status, panel::kPanelFocusEvent));
  return window::hide_main_panel_on_close_request(app);
}

// One call makes two linked parts: the nudges are kept in the managed state, and the submenu waits
// in the tray parts for build_tray.
StepResult StartupServices::nudge_submenu(App& app, TrayParts& tray) {
  auto parts = nudge::submenu(app, sound_player());
  if (!parts.ok()) return fail(parts.error());
  app.state().manage(parts->nudges);
  tray.nudges_submenu = parts->submenu;
  return {};
}

std::shared_ptr<SoundPlayer> StartupServices::sound_player() { return make_canberra_sound_player(); }

// Before `Lists` exists: no other thread can reach the facade yet.
void StartupServices::refresh_nudges(App& app, ListFacade& list) { apply_nudge_settings(app, nudge_settings(list)); }

// libcurl and OpenSSL behind it, set up once before any thread makes a handle.
StepResult StartupServices::install_crypto_provider() {
  https::ensure_initialised();
  return {};
}

// Version "1.2.0" gives the user agent "Tovlane/1.2.0". The braces leave out ca_file, which
// therefore starts empty, the app's setting for using the system's certificates.
Endpoints StartupServices::endpoints(const std::string& version) {
  // Only the built-in services: no override is read from the environment.
  return {client::server_url(std::nullopt, kSyncServiceUrl), client::server_url(std::nullopt, kSignInServiceUrl),
          "Tovlane/" + version};
}

// Callers see only the const sync::Server interface; the concrete Http is moved to the heap, and
// its error is reduced to the message text.
Expected<std::shared_ptr<const sync::Server>, std::string> StartupServices::make_server(const Endpoints& endpoints) {
  sync::HttpOptions options;
  options.ca_file = endpoints.ca_file;
  auto http = sync::Http::create(endpoints.api, endpoints.identity, endpoints.user_agent, std::move(options));
  if (!http.ok()) return fail(http.error().message());
  return std::shared_ptr<const sync::Server>(std::make_shared<sync::Http>(std::move(http).value()));
}

std::shared_ptr<AccountClient> StartupServices::make_client(App& app, Lists lists,
                                                            std::shared_ptr<const sync::Server> server,
                                                            const std::filesystem::path& data_dir) {
  // `lists` is this function's own copy, so moving the list out of it leaves the caller's Lists
  // intact.
  auto client = std::make_shared<Client>(std::move(lists.list), std::move(server), data_dir, kDeviceNoun);
  // The listener has to be set while the concrete Client is at hand: the AccountClient returned
  // below has no method for it.
  client->set_listener(std::make_shared<account::Windows>(app));
  return sync_account_client(std::move(client));
}

// The caller gets no handle back to join, so the body must itself keep alive whatever it uses.
void StartupServices::start_thread(std::function<void()> body) { account::start_detached(std::move(body)); }

StepResult StartupServices::create_wheel(App& app) { return wheel::create(app); }

StepResult StartupServices::load_toggle_shortcut(App& app) {
  // The callback holds the app by reference, so the app must outlive the backend. It reports
  // presses only.
  std::shared_ptr<HotkeyBackend> backend = make_x11_hotkey_backend([&app] {
    on_toggle_hotkey(app, ShortcutState::pressed);
  });
  // Without an X11 display no key reaches us: the hotkey is kept, never grabbed.
  if (!backend) backend = std::make_shared<MemoryHotkeyBackend>();
  // From here on the two backends are treated alike, so start-up goes on and the shortcut can be
  // managed without an X11 display too.
  auto shortcut = ToggleShortcut::load(app, std::move(backend));
  if (!shortcut.ok()) return fail(shortcut.error());
  app.state().manage(*shortcut);
  return {};
}

void StartupServices::start_shortcut(App& app) { shortcut::start(app); }

StepResult StartupServices::open_at_login_item(App& app, TrayParts& tray) {
  auto item = login::menu_item(app, login_items(app));
  if (!item.ok()) return fail(item.error());
  tray.open_at_login_item = *item;
  return {};
}

// Reading /proc/self/exe gives the running binary's path whatever argv[0] or the working directory
// was. With the config home /home/me/.config and the identifier org.example.App, the entry is
// /home/me/.config/autostart/org.example.App.desktop. The error_code overload reports a failed
// read through `error` instead of throwing, so both failures end in the same fallback.
std::shared_ptr<LoginItems> StartupServices::login_items(App& app) {
  auto config = app.config_home();
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!config.ok() || error) {
    // Nowhere to keep the entry: off, and switching it changes nothing.
    auto nowhere = std::make_shared<MemoryLoginItems>();
    nowhere->refuse = true;
    return nowhere;
  }
  return std::make_shared<XdgAutostart>(*config / "autostart" / (app.identifier() + ".desktop"), executable);
}

StepResult StartupServices::update_item(App& app, TrayParts& tray) {
  auto item = updates::menu_item(app);
  if (!item.ok()) return fail(item.error());
  tray.update_item = *item;
  // The tray and this member share one MenuItem, so the update module later works on the very
  // entry that the menu shows. Until this step succeeds the member is null.
  update_item_ = *item;
  return {};
}

StepResult StartupServices::build_tray(App& app, const TrayParts& tray) {
  // The qualifier picks the free function; a plain build_tray would find this two-argument member
  // and not compile.
  return desktop::build_tray(app, tray.nudges_submenu, tray.open_at_login_item, tray.update_item);
}

usage::StartOptions StartupServices::usage_options(const std::string& version) {
  usage::StartOptions options;
  options.version = version;
  return options;
}

// Usage reporting and the update timer first, then pointer tracking and the
// nudge thread; the clock thread is last.
StepResult StartupServices::start_services(App& app, const std::string& version) {
  // A usage failure returns here, and then neither updates, pointer tracking, nudges nor the clock
  // are started.
  TOVLANE_TRY(usage::start(app, usage_options(version)));
  // Needs update_item to have run first, since that step sets update_item_.
  updates::start(app, update_item_);
  window::track_pointer(app);
  TOVLANE_TRY(nudge::start(app));
  return watch_clock(app);
}

}  // namespace tovlane::desktop
