#pragma once
// The two ways a command reaches the list: a query under the `Lists` lock,
// and the list-change form (lock, one facade operation, then the nudge state,
// "items-changed" and a sync wake-up under the lock, the nudge menu after it).
#include <functional>
#include <string>

#include "core/base/expected.h"
#include "core/model/error.h"
#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"
#include "desktop/framework/json_text.h"
#include "desktop/panel/nudge_settings.h"
#include "desktop/state/lists.h"
#include "desktop/usage/usage_event.h"

namespace tovlane::desktop::commands {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

// The events a list change may record once it has succeeded.
using UsageKind = usage::UsageEvent::Kind;

// What a list operation gives back on success: the reply value.
using ListOperation = std::function<Expected<JsonText, model::Error>(ListFacade&)>;

// Runs a read-only operation under the lock; emits nothing.
CommandResult list_query(Lists& lists, const ListOperation& operation);

// The list-change form. `usage_event`, when given, is recorded after success.
CommandResult list_change(App& app, Lists& lists, const ListOperation& operation,
                          std::optional<UsageKind> usage_event = std::nullopt);

// Nudge settings that an operation worked out itself from the state it had
// read, because it cannot change them (adding an item); left empty, the
// list-change form works them out after the operation.
using KnownNudges = std::optional<std::optional<NudgeSettings>>;
using ChangeOperation = std::function<Expected<JsonText, model::Error>(ListFacade&, KnownNudges&)>;

// The list-change form around an operation that may know the nudge settings.
CommandResult list_change_knowing_nudges(App& app, Lists& lists, const ChangeOperation& operation,
                                         std::optional<UsageKind> usage_event = std::nullopt);

// Work left for after the `Lists` lock is released (the nudge menu).
using AfterRelease = std::function<void()>;

// Works out the nudge settings for the active context while the caller holds
// `Lists`, and gives back their application to the nudge menu and schedule,
// to be run once the lock is released.
AfterRelease refresh_nudges(App& app, ListFacade& list);
// The application of settings already worked out.
AfterRelease refresh_nudges(App& app, std::optional<NudgeSettings> settings);

// Wakes the registered sync client, if there is one. Never waits, so it may
// be called while `Lists` is held.
void wake_sync_client(App& app);

// The current instant the list commands read the list at.
Timestamp now();

}  // namespace tovlane::desktop::commands
