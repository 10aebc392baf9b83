#pragma once
// The main thread of a GLib event loop: queued tasks run from an idle source
// of the default main context.
#include <memory>

#include "desktop/framework/queued_main_thread.h"

namespace tovlane::desktop {

// Call on the thread that runs (or will run) the default main context.
std::unique_ptr<QueuedMainThread> make_glib_main_thread();

}  // namespace tovlane::desktop
