#include "desktop/panel/open_at_login.h"

#include "desktop/framework/atomic_file.h"

namespace tovlane::desktop {

namespace login {

namespace {

// Once per user: on at the first start. A marker that cannot be written
// makes the next start try again.
void switch_on_at_first_start(App& app, LoginItems& login_items) {
  auto dir = app.data_dir();
  if (!dir.ok()) return;
  const std::filesystem::path marker = *dir / kOpenAtLoginMarker;
  std::error_code error;
  (void)std::filesystem::status(marker, error);
  if (!error) return;  // present, whatever kind of file it is
  if (!login_items.enable().ok()) return;
  std::filesystem::create_directories(*dir, error);
  if (!error) (void)write_file_atomically(marker, "");
}

}  // namespace

bool is_on(LoginItems& login_items) {
  auto enabled = login_items.is_enabled();
  return enabled.ok() && *enabled;
}

Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app, std::shared_ptr<LoginItems> login_items) {
  switch_on_at_first_start(app, *login_items);
  std::shared_ptr<StatusBar> bar = status_bar_of(app);
  if (!bar) return fail(std::string("The status bar is unavailable."));
  auto item = bar->check_item("open-at-login", "Open at login", true, is_on(*login_items));
  if (!item) return fail(item.error());
  app.state().manage(std::make_shared<OpenAtLogin>(*item, std::move(login_items)));
  return *item;
}

void menu_clicked(App& app) {
  std::shared_ptr<OpenAtLogin> login = app.state().try_state<OpenAtLogin>();
  if (!login) return;
  LoginItems& items = login->login_items();
  if (is_on(items)) {
    (void)items.disable();
  } else {
    (void)items.enable();
  }
  // The click has flipped the mark already; the desktop decides what it shows.
  login->item().set_checked(is_on(items));
}

}  // namespace login

}  // namespace tovlane::desktop
