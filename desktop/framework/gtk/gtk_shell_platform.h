#pragma once
// The GTK backends of the status bar, the dialogs, the exit and the
// notifications, registered in the app's managed state. Call once, on the
// main thread, before the start-up hook builds the status-bar item.
#include "desktop/framework/app.h"

namespace tovlane::desktop {

void manage_gtk_shell_platform(App& app);

}  // namespace tovlane::desktop
