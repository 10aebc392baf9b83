#include "desktop/framework/gtk/gtk_shell_platform.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

#include "desktop/framework/app_exit.h"
#include "desktop/framework/notifier.h"
#include "desktop/framework/gtk/gtk_dialogs.h"
#include "desktop/framework/gtk/gtk_status_bar.h"
#include "desktop/framework/gtk/libnotify_notifier.h"

namespace tovlane::desktop {

namespace {

// Ends the GApplication's loop, whose run then returns 0; any other code,
// or no application, ends the process at once.
class GApplicationExit : public AppExit {
 public:
  void exit(int code) override {
    GApplication* application = g_application_get_default();
    if (code == 0 && application != nullptr) {
      g_application_quit(application);
      return;
    }
    std::fflush(nullptr);
    std::_Exit(code);
  }
};

}  // namespace

void manage_gtk_shell_platform(App& app) {
  manage_status_bar(app, std::make_shared<GtkStatusBar>(app.main_thread()));
  manage_dialogs(app, std::make_shared<GtkDialogs>(app.main_thread()));
  manage_app_exit(app, std::make_shared<GApplicationExit>());
  manage_notifier(app, std::make_shared<LibnotifyNotifier>(app.main_thread(), "Tovlane"));
}

}  // namespace tovlane::desktop
