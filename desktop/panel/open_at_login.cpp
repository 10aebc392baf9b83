#include "desktop/panel/open_at_login.h"

namespace tovlane::desktop {

bool OpenAtLogin::is_enabled() {
  std::lock_guard hold(mutex_);
  return enabled_;
}

bool OpenAtLogin::toggle() {
  std::lock_guard hold(mutex_);
  enabled_ = !enabled_;
  return enabled_;
}

namespace login {

Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app) {
  std::shared_ptr<StatusBar> bar = status_bar_of(app);
  if (!bar) return fail(std::string("The status bar is unavailable."));
  constexpr bool kEnabled = false;
  auto item = bar->check_item("open-at-login", "Open at login", true, kEnabled);
  if (!item) return fail(item.error());
  app.state().manage(std::make_shared<OpenAtLogin>(*item, kEnabled));
  return *item;
}

void menu_clicked(App& app) {
  std::shared_ptr<OpenAtLogin> login = app.state().try_state<OpenAtLogin>();
  if (!login) return;
  // The click has flipped the mark already; the setting decides what it shows.
  login->item().set_checked(login->toggle());
}

}  // namespace login

}  // namespace tovlane::desktop
