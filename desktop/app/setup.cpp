/*
 * Runs the start-up steps one after another on the calling thread, and returns the first error of
 * a step that matters. The list is opened first and used bare, then wrapped in a mutex and
 * registered as Lists; the account client is built on that and registered before links and threads
 * start. The menu steps fill one shared TrayParts, which is turned into the tray only after the
 * last of them.
 */
#include "desktop/app/setup.h"

#include <memory>

#include "desktop/account/start.h"

namespace tovlane::desktop {

Expected<void, std::string> setup_app(App& app, DeepLinks& links, const SetupOptions& options) {
  std::shared_ptr<StartupServices> services = options.services;
  TrayParts tray;

  (void)services->make_accessory(app);                                 // 1: the Dock icon is cosmetic
  auto facade = open_list(app, options.list_opener);                   // 2
  if (!facade.ok()) return fail(facade.error());
  TOVLANE_TRY(services->load_placement(app));                          // 3
  // The panel is made from an existing window, so without a main window the step is skipped and
  // start-up goes on.
  if (app.windows().has_window("main")) TOVLANE_TRY(services->convert_main_panel(app));  // 4
  TOVLANE_TRY(services->nudge_submenu(app, tray));                     // 5
  services->refresh_nudges(app, *facade);                              // 6: no other thread can reach it yet

  // The facade is moved from here; from now on the list is reached through the mutex alone.
  auto lock = std::make_shared<PoisonableMutex<ListFacade>>(std::move(facade).value());  // 7
  app.state().manage(std::make_shared<Lists>(Lists{std::move(lock)}));

  (void)services->install_crypto_provider();                           // 8: another one may have won
  const Endpoints endpoints = services->endpoints(options.version);    // 9
  auto server = services->make_server(endpoints);                      // 10
  if (!server.ok()) return fail(server.error());

  auto data_dir = app.data_dir();                                      // 11
  if (!data_dir.ok()) return fail(data_dir.error());
  // This copy shares the mutex with the registered Lists, so the client and the commands lock the
  // same list.
  Lists lists = require_lists(app);
  // Registered under the base type, which is the type lookups ask for, and before account::start,
  // which may act on launch links at once.
  app.state().manage<AccountClient>(services->make_client(app, std::move(lists), *server, *data_dir));

  // 12-14: deep links, the links that opened us, the sync and stream threads
  account::start(app, links, [services](std::function<void()> body) { services->start_thread(std::move(body)); });

  TOVLANE_TRY(services->create_wheel(app));                            // 15
  TOVLANE_TRY(services->load_toggle_shortcut(app));                    // 16
  services->start_shortcut(app);
  TOVLANE_TRY(services->open_at_login_item(app, tray));                // 17
  TOVLANE_TRY(services->update_item(app, tray));                       // 18
  TOVLANE_TRY(services->build_tray(app, tray));                        // 19
  TOVLANE_TRY(services->start_services(app, options.version));                          // 20
  return {};                                                           // 21
}

}  // namespace tovlane::desktop
