// Registration of the status bar, the dialogs, the exit and the notifier under their
// interface types, so that lookups never depend on the backend's type.
#include "desktop/framework/app_exit.h"
#include "desktop/framework/dialogs.h"
#include "desktop/framework/notifier.h"
#include "desktop/framework/status_bar.h"

namespace tovlane::desktop {

void manage_status_bar(App& app, std::shared_ptr<StatusBar> status_bar) {
  app.state().manage<StatusBar>(std::move(status_bar));
}

std::shared_ptr<StatusBar> status_bar_of(App& app) { return app.state().try_state<StatusBar>(); }

void manage_app_exit(App& app, std::shared_ptr<AppExit> app_exit) {
  app.state().manage<AppExit>(std::move(app_exit));
}

std::shared_ptr<AppExit> app_exit_of(App& app) { return app.state().try_state<AppExit>(); }

void manage_dialogs(App& app, std::shared_ptr<Dialogs> dialogs) {
  app.state().manage<Dialogs>(std::move(dialogs));
}

Dialogs& require_dialogs(App& app) { return app.state().state<Dialogs>(); }

void manage_notifier(App& app, std::shared_ptr<Notifier> notifier) {
  app.state().manage<Notifier>(std::move(notifier));
}

std::shared_ptr<Notifier> notifier_of(App& app) { return app.state().try_state<Notifier>(); }

}  // namespace tovlane::desktop
