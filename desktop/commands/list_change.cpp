#include "desktop/commands/list_change.h"

#include "core/base/clock.h"
#include "desktop/commands/account_commands.h"
#include "desktop/commands/usage_commands.h"

namespace tovlane::desktop::commands {

Timestamp now() { return SystemClock().now(); }

AfterRelease refresh_nudges(App&, ListFacade&) {
  // Seam: the status-bar menu's nudge entries and the nudge schedule are
  // brought in line here once they exist.
  return {};
}

CommandResult list_query(Lists& lists, const ListOperation& operation) {
  auto guard = lists.list->lock();
  if (!guard.ok()) return fail(std::string(kPoisonedLock));
  auto result = operation(**guard);
  if (!result.ok()) return fail(result.error().message());
  return std::move(result).value();
}

CommandResult list_change(App& app, Lists& lists, const ListOperation& operation, const char* usage_event) {
  AfterRelease apply_menu;
  nlohmann::json reply;
  {
    auto guard = lists.list->lock();
    if (!guard.ok()) return fail(std::string(kPoisonedLock));
    auto result = operation(**guard);
    if (!result.ok()) return fail(result.error().message());
    reply = std::move(result).value();
    apply_menu = refresh_nudges(app, **guard);
    app.events().emit("items-changed", nullptr);
    if (auto client = app.state().try_state<AccountClient>()) client->wake();
  }
  // After the release, so that no holder of the list lock waits for the
  // main thread.
  if (apply_menu) apply_menu();
  if (usage_event != nullptr) record_usage(app, usage_event);
  return reply;
}

}  // namespace tovlane::desktop::commands
