#pragma once
// Ending the application on request (the status-bar menu's "Quit").
#include <memory>

#include "desktop/framework/app.h"

namespace tovlane::desktop {

class AppExit {
 public:
  virtual ~AppExit() = default;
  // Ends the event loop and the process with `code`. Main thread.
  virtual void exit(int code) = 0;
};

void manage_app_exit(App& app, std::shared_ptr<AppExit> app_exit);
// The registered AppExit, or null.
std::shared_ptr<AppExit> app_exit_of(App& app);

}  // namespace tovlane::desktop
