#pragma once
// The status-bar menu's "Open at login" check item, the switch behind it,
// and the one-time switching on at the first start, remembered by the empty
// marker file "open-at-login-set" in the data folder. The desktop keeps the
// setting; the app never stores it itself. Main thread.
#include <memory>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"
#include "desktop/panel/autostart.h"

namespace tovlane::desktop {

inline constexpr const char* kOpenAtLoginMarker = "open-at-login-set";

class OpenAtLogin {
 public:
  OpenAtLogin(std::shared_ptr<MenuItem> item, std::shared_ptr<LoginItems> login_items)
      : item_(std::move(item)), login_items_(std::move(login_items)) {}

  MenuItem& item() const { return *item_; }
  LoginItems& login_items() const { return *login_items_; }

 private:
  std::shared_ptr<MenuItem> item_;
  std::shared_ptr<LoginItems> login_items_;
};

namespace login {

// What the desktop reports; off when it cannot tell.
bool is_on(LoginItems& login_items);

// Switches opening at login on at the first start (no marker yet), then
// makes the "open-at-login" check item with the desktop's state and
// registers OpenAtLogin.
Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app, std::shared_ptr<LoginItems> login_items);

// Switches opening at login and sets the mark from what the desktop then
// reports, also when the switch failed.
void menu_clicked(App& app);

}  // namespace login

}  // namespace tovlane::desktop
