#include "desktop/updates/updates.h"

#include <thread>

#include "desktop/framework/notifier.h"
#include "desktop/state/lists_closed.h"

namespace tovlane::desktop::updates {

namespace {

std::string ready_text(const std::string& version) { return "Restart to update to Tovlane " + version; }

Updates& updates_of(App& app) { return app.state().state<Updates>(); }

// A failed change of the item is ignored; the check goes on.
void show_item(Updates& updates, const std::optional<std::string>& text, std::optional<bool> enabled) {
  if (!updates.menu_item) return;
  if (text) updates.menu_item->set_text(*text);
  if (enabled) updates.menu_item->set_enabled(*enabled);
}

void show(App& app, const Notification& notification) {
  if (std::shared_ptr<Notifier> notifier = notifier_of(app)) (void)notifier->show(notification);
}

bool wait(const UpdatePlatform& platform, std::chrono::seconds delay) {
  if (platform.sleep) return platform.sleep(delay);
  std::this_thread::sleep_for(delay);
  return true;
}

void run_update_thread(App& app, std::shared_ptr<const UpdatePlatform> platform) {
  if (!wait(*platform, platform->first_check_delay)) return;
  do {
    check(app, false);
  } while (wait(*platform, platform->check_interval));
}

void report(App& app, const Updates& updates, const std::string& version, usage::UpdateStage stage) {
  if (updates.platform->record) updates.platform->record(app, usage::UsageEvent::update_failed(version, stage));
}

// Verifies the waiting update again and installs it, holding `ready`
// throughout; one installed already stays as it is. The version is set
// whenever an update waited.
Expected<void, UpdateError> install_waiting(Updates& updates, std::optional<std::string>& version) {
  auto waiting = updates.ready.lock();
  if (!waiting.ok() || !**waiting) return {};
  Downloaded& update = ***waiting;
  version = update.update.version_text;
  if (update.installed) return {};
  auto updater = Updater::build(updates.platform->settings, updates.platform->fetcher);
  if (!updater.ok()) return fail(updater.error());
  TOVLANE_TRY(updater->verify(update.update, update.bytes));
  TOVLANE_TRY(updater->install(update.bytes));
  update.installed = true;
  return {};
}

// Returns only when the restart failed (test doubles aside). The list is
// closed around it as quitting closes it: the new program never starts in
// the middle of a change, such as an account change between its credential
// write and its list transaction.
Expected<void, std::string> restart(App& app, const Updates& updates) {
  if (!updates.platform->restarter) return fail(std::string("the app cannot restart itself"));
  return with_lists_closed(
      app, [&] { return updates.platform->restarter->restart(updates.platform->settings.install_target); });
}

}  // namespace

void manage_update_platform(App& app, std::shared_ptr<UpdatePlatform> platform) {
  app.state().manage(std::move(platform));
}

void start(App& app, std::shared_ptr<MenuItem> menu_item) {
  std::shared_ptr<const UpdatePlatform> platform = app.state().try_state<UpdatePlatform>();
  if (!platform) platform = std::make_shared<UpdatePlatform>();  // checks fail: no feed, no client
  app.state().manage(std::make_shared<Updates>(std::move(menu_item), platform));

  if (std::shared_ptr<Notifier> notifier = notifier_of(app)) {
    notifier->register_action_type({kReadyActionType, {{kRestartAction, "Restart"}}});
    // Any of our notifications, clicked, installs a waiting update.
    notifier->on_action([&app](const std::string& action) {
      if (action == kRestartAction || action == "tap") restart_into_update(app);
    });
  }
  std::thread(run_update_thread, std::ref(app), platform).detach();
}

void menu_clicked(App& app) {
  if (!app.state().try_state<Updates>()) return;  // not started
  if (is_ready(app)) {
    restart_into_update(app);
    return;
  }
  // No network traffic on the main thread.
  std::thread([&app] { check(app, true); }).detach();
}

void check(App& app, bool interactive) {
  Updates& updates = updates_of(app);
  if (updates.checking.exchange(true)) return;
  if (interactive) show_item(updates, kCheckingText, false);

  auto result = download_newer(app, updates);

  updates.checking.store(false);
  show_item(updates, std::nullopt, true);
  // The item leaves "Checking for updates…": idle, or still offering an
  // update that a background check finished meanwhile.
  if (interactive) {
    std::optional<std::string> waiting = ready_version(updates);
    show_item(updates, waiting ? ready_text(*waiting) : std::string(kCheckText), std::nullopt);
  }

  if (result.ok() && result->kind == Outcome::Kind::NewlyDownloaded) {
    show_item(updates, ready_text(result->version), std::nullopt);
    announce_ready(app, result->version);
    return;
  }
  if (!interactive) return;
  if (result.ok() && result->kind == Outcome::Kind::AlreadyDownloaded) {
    if (std::optional<std::string> waiting = ready_version(updates)) announce_ready(app, *waiting);
  } else if (result.ok() || result.error().nothing_published) {
    notify(app, "Tovlane is up to date", "Version " + updates.platform->settings.running_version + " is the latest.");
  } else {
    notify(app, "Tovlane could not check for updates",
           "The update server did not answer. Tovlane checks again in a few hours.");
  }
}

Expected<Outcome, UpdateError> download_newer(App& app, Updates& updates) {
  auto updater = Updater::build(updates.platform->settings, updates.platform->fetcher);
  if (!updater.ok()) return fail(updater.error());
  auto found = updater->check();
  if (!found.ok()) return fail(found.error());
  if (!*found) return Outcome{Outcome::Kind::UpToDate, {}};

  const Release& release = **found;
  std::optional<std::string> waiting = ready_version(updates);
  if (waiting && *waiting == release.version_text) return Outcome{Outcome::Kind::AlreadyDownloaded, {}};

  const std::string version = release.version_text;
  auto bytes = updater->download(release);
  if (!bytes.ok()) {
    report(app, updates, version, usage::UpdateStage::download);
    return fail(bytes.error());
  }
  {
    auto slot = updates.ready.lock();
    if (!slot.ok()) return fail(UpdateError{false, "the downloaded update could not be kept"});
    **slot = Downloaded{release, std::move(bytes).value()};
  }
  return Outcome{Outcome::Kind::NewlyDownloaded, version};
}

void announce_ready(App& app, const std::string& version) {
  show(app, {"Tovlane " + version + " is ready", "Restart to update now, or later from Tovlane in the system tray.",
             std::string(kReadyActionType)});
}

void restart_into_update(App& app) {
  Updates& updates = updates_of(app);
  std::optional<std::string> version;
  auto installed = install_waiting(updates, version);
  if (!version) return;  // nothing waits
  if (!installed.ok()) {
    report(app, updates, *version, usage::UpdateStage::install);
    notify(app, "Tovlane could not install the update",
           "Download the latest version from " + updates.platform->web_address + ".");
    return;
  }
  // The lock is released: the new process starts clean. The new executable
  // is in place whatever the restart does, so a failed restart leaves only
  // the restart for the item's next click.
  if (restart(app, updates).ok()) return;
  notify(app, "Tovlane could not restart into the update",
         "Tovlane " + *version +
             " is installed. Restart from Tovlane in the system tray, or quit Tovlane and open it again.");
}

void notify(App& app, const std::string& title, const std::string& body) {
  show(app, {title, body, std::nullopt});
}

std::optional<std::string> ready_version(Updates& updates) {
  auto slot = updates.ready.lock();
  if (!slot.ok() || !**slot) return std::nullopt;
  return (**slot)->update.version_text;
}

bool is_ready(App& app) {
  std::shared_ptr<Updates> updates = app.state().try_state<Updates>();
  return updates && ready_version(*updates).has_value();
}

}  // namespace tovlane::desktop::updates
