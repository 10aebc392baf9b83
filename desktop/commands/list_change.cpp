/*
 * Runs a command's operation on the shared list under its lock and turns the outcome into the
 * reply. A query ends there; a successful change also announces "items-changed" and wakes the sync
 * client under the lock, then applies the nudge settings and records usage after releasing it. A
 * failed operation returns before any of these follow-ups.
 */
#include "desktop/commands/list_change.h"

#include "core/base/clock.h"
#include "desktop/commands/account_commands.h"
#include "desktop/usage/usage.h"

namespace tovlane::desktop::commands {

Timestamp now() { return SystemClock().now(); }

// Reads the settings at once, so the caller must still hold the list lock; the returned function
// no longer touches the list.
AfterRelease refresh_nudges(App& app, ListFacade& list) { return refresh_nudges(app, nudge_settings(list)); }

AfterRelease refresh_nudges(App& app, std::optional<NudgeSettings> settings) {
  return [&app, settings = std::move(settings)] { apply_nudge_settings(app, settings); };
}

void wake_sync_client(App& app) {
  // Without a registered client the wake is simply skipped.
  if (auto client = app.state().try_state<AccountClient>()) client->wake();
}

CommandResult list_query(Lists& lists, const ListOperation& operation) {
  auto guard = lists.list->lock();
  if (!guard.ok()) return fail(std::string(kPoisonedLock));
  auto result = operation(**guard);
  if (!result.ok()) return fail(result.error().message());
  return std::move(result).value();
}

CommandResult list_change(App& app, Lists& lists, const ListOperation& operation,
                          std::optional<UsageKind> usage_event) {
  // This wrapper leaves KnownNudges unset, so the settings are read from the list after the
  // operation.
  return list_change_knowing_nudges(
      app, lists, [&operation](ListFacade& list, KnownNudges&) { return operation(list); }, usage_event);
}

CommandResult list_change_knowing_nudges(App& app, Lists& lists, const ChangeOperation& operation,
                                         std::optional<UsageKind> usage_event) {
  // Declared outside the block so that both outlive the lock guard.
  AfterRelease apply_nudges;
  JsonText reply;
  {
    auto guard = lists.list->lock();
    if (!guard.ok()) return fail(std::string(kPoisonedLock));
    KnownNudges known;
    auto result = operation(**guard, known);
    if (!result.ok()) return fail(result.error().message());
    reply = std::move(result).value();
    // Settings the operation already knows save a second read; otherwise they are read here, while
    // the lock is still held.
    apply_nudges = known ? refresh_nudges(app, std::move(*known)) : refresh_nudges(app, **guard);
    app.events().emit("items-changed", nullptr);
    wake_sync_client(app);
  }
  // After the release, so that no holder of the list lock waits for the
  // main thread.
  apply_nudges();
  if (usage_event) usage::record(app, usage::UsageEvent::of(*usage_event));
  return reply;
}

}  // namespace tovlane::desktop::commands
