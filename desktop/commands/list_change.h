#pragma once
// The two ways a command reaches the list: a query under the `Lists` lock,
// and the list-change form (lock, one facade operation, then the nudge state,
// "items-changed" and a sync wake-up under the lock, the nudge menu after it).
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/expected.h"
#include "core/model/error.h"
#include "desktop/app/lists.h"
#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"

namespace tovlane::desktop::commands {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

// What a list operation gives back on success: the reply value.
using ListOperation = std::function<Expected<nlohmann::json, model::Error>(ListFacade&)>;

// Runs a read-only operation under the lock; emits nothing.
CommandResult list_query(Lists& lists, const ListOperation& operation);

// The list-change form. `usage_event`, when given, is recorded after success.
CommandResult list_change(App& app, Lists& lists, const ListOperation& operation,
                          const char* usage_event = nullptr);

// Work left for after the `Lists` lock is released (the nudge menu).
using AfterRelease = std::function<void()>;

// Works out the nudge state for the active context under the lock and gives
// back the menu change to apply once it is released. Until the nudge menu
// exists there is nothing to apply.
AfterRelease refresh_nudges(App& app, ListFacade& list);

// The current instant and the local zone the list commands read the list at.
Timestamp now();

}  // namespace tovlane::desktop::commands
