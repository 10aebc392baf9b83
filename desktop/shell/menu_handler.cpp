#include "desktop/shell/menu_handler.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "desktop/commands/account_commands.h"
#include "desktop/framework/app_exit.h"
#include "desktop/panel/nudge_settings.h"
#include "desktop/panel/open_at_login.h"
#include "desktop/state/lists.h"
#include "desktop/updates/updates.h"
#include "desktop/window/settings_window.h"

namespace tovlane::desktop {

namespace {

// Never waits, so it may be called while `Lists` is held.
void wake_sync_client(App& app) {
  if (auto client = app.state().try_state<AccountClient>()) client->wake();
}

void quit(App& app) {
  if (std::shared_ptr<AppExit> app_exit = app_exit_of(app)) {
    app_exit->exit(0);
    return;
  }
  std::fflush(nullptr);
  std::_Exit(0);
}

// A list change from the menu, in the page commands' pattern: change, work
// out the nudge settings and tell the pages under `Lists`; apply the
// settings after releasing it.
void change_list(App& app, const std::function<Tovlane::Done(Tovlane&)>& change) {
  bool changed = false;
  std::optional<NudgeSettings> settings;
  if (std::shared_ptr<Lists> lists = lists_lookup(app)) {
    auto list = lists->list->lock();
    if (list && change(**list).ok()) {
      changed = true;
      settings = nudge_settings(**list);
      app.events().emit("items-changed", nullptr);
      wake_sync_client(app);
    }
  }
  if (changed && settings) {
    apply_nudge_settings(app, settings);
  } else if (std::shared_ptr<Nudges> nudges = app.state().try_state<Nudges>()) {
    // The clicked check item has flipped itself: show the marks in force.
    nudges->restore_marks(app);
  }
}

}  // namespace

void on_tray_menu(App& app, const std::string& id) {
  if (id == "quit") {
    quit(app);
  } else if (id == "toggle") {
    app.events().emit("toggle-hidden", nullptr);
  } else if (id == "update") {
    updates::menu_clicked(app);
  } else if (id == "contexts") {
    (void)show_settings(app);
  } else if (id == "open-at-login") {
    login::menu_clicked(app);
  } else if (std::optional<NudgeAction> action = nudge::menu_action(app, id)) {
    apply_menu_action(app, *action);
  }
}

void apply_menu_action(App& app, const NudgeAction& action) {
  if (std::holds_alternative<NudgeNow>(action)) {
    app.events().emit("nudge-due", nudge_due(true));
  } else if (const auto* interval = std::get_if<SetInterval>(&action)) {
    change_list(app, [minutes = interval->minutes](Tovlane& list) { return list.set_nudge_interval(minutes); });
  } else if (const auto* sound = std::get_if<SetSound>(&action)) {
    change_list(app, [on = sound->on](Tovlane& list) { return list.set_nudge_sound(on); });
  }
}

}  // namespace tovlane::desktop
