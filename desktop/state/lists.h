#pragma once
// `Lists`: the shared handle to the one lock around the list facade. One per
// process, registered at start-up and never replaced.
#include <memory>
#include <optional>

#include "core/base/poisonable_mutex.h"
#include "core/list/tovlane.h"
#include "desktop/framework/app.h"

namespace tovlane::desktop {

// The facade that `open_list` builds. The one place to name it.
using ListFacade = Tovlane;

struct Lists {
  std::shared_ptr<PoisonableMutex<ListFacade>> list;
};

// The registered Lists, or null before start-up registers it.
std::shared_ptr<Lists> lists_lookup(App& app);

// The registered Lists; its absence stops the process.
Lists& require_lists(App& app);

// Holds `Lists` for good once the store behind it has closed.
using ClosedLists = PoisonableMutex<ListFacade>::Guard;

// For the end of the process: takes `Lists` and closes the database (SQLite
// then checkpoints its write-ahead log into the file and removes the log).
// The lock stays taken for as long as the result is kept, so no other thread
// reaches the closed store: keep it until the process ends. None when no
// Lists are registered or a holder left them poisoned; the database is then
// left as its last commit wrote it.
std::optional<ClosedLists> close_lists(App& app);

}  // namespace tovlane::desktop
