#pragma once
// `Lists`: the shared handle to the one lock around the list facade. One per
// process, registered at start-up and never replaced.
#include <memory>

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

}  // namespace tovlane::desktop
