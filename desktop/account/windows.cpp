/*
 * Passes client reports on to the pages; a list change is worked out under the list lock but
 * reaches the menu only once the guard is gone.
 */
#include "desktop/account/windows.h"

#include "desktop/commands/list_change.h"
#include "desktop/state/lists.h"

namespace tovlane::desktop::account {

void Windows::account_changed() { app_.events().emit("account-changed", nullptr); }

void Windows::list_changed() {
  commands::AfterRelease apply_nudges;
  {
    auto guard = require_lists(app_).list->lock();
    if (guard.ok()) apply_nudges = commands::refresh_nudges(app_, **guard);
  }
  // Still empty when the lock was poisoned, since nothing was assigned.
  if (apply_nudges) apply_nudges();
  app_.events().emit("items-changed", nullptr);
}

void Windows::poked() {}

}  // namespace tovlane::desktop::account
