#pragma once
// The status-bar menu's "Open at login" check item. Until the autostart
// entry is written, the setting lives in memory only: off at every start.
#include <memory>
#include <mutex>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"

namespace tovlane::desktop {

class OpenAtLogin {
 public:
  OpenAtLogin(std::shared_ptr<MenuItem> item, bool enabled) : item_(std::move(item)), enabled_(enabled) {}

  MenuItem& item() const { return *item_; }
  bool is_enabled();
  // Switches the setting; gives the resulting state.
  bool toggle();

 private:
  std::shared_ptr<MenuItem> item_;
  std::mutex mutex_;
  bool enabled_;  // guarded by mutex_
};

namespace login {

// The "open-at-login" check item, checked when opening at login is on; the
// state is registered as OpenAtLogin.
Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app);

// Switches opening at login and sets the mark from the resulting state.
// Main thread.
void menu_clicked(App& app);

}  // namespace login

}  // namespace tovlane::desktop
