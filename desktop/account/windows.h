#pragma once
// The sync client's listener on the desktop: its reports become page events
// and a refresh of the status-bar nudge menu. Runs on whatever thread the
// client reports from (the sync thread, a sign-in thread, a command's task).
#include "core/sync/listener.h"
#include "desktop/framework/app.h"

namespace tovlane::desktop::account {

class Windows final : public Listener {
 public:
  explicit Windows(App& app) : app_(app) {}

  // "account-changed" to every page: they re-read the `account` command.
  void account_changed() override;
  // The nudge menu worked out from the list under `Lists` and applied after
  // the lock is released (a menu change waits for the main thread, which may
  // be waiting for `Lists`), then "items-changed" to every page. With
  // `Lists` poisoned the menu stays as it is and the event still goes out.
  void list_changed() override;
  // Nothing: the client wakes its own sync on every poke.
  void poked() override;

 private:
  App& app_;
};

}  // namespace tovlane::desktop::account
