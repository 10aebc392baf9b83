/*
 * Reads and changes the stored sharing setting under the list's lock, and hands a stored change on
 * to the running Sharing.
 */
#include "desktop/usage/usage_setting.h"

#include "desktop/state/lists.h"
#include "desktop/usage/sharing.h"

namespace tovlane::desktop::usage {

Expected<bool, std::string> usage_sharing(App& app) {
  auto list = require_lists(app).list->lock();
  if (!list.ok()) return fail(std::string("The usage setting is unavailable."));
  auto stored = (*list)->usage();
  if (!stored.ok()) return fail(stored.error().message());
  return stored->share;
}

Expected<void, std::string> set_usage_sharing(App& app, bool share) {
  const std::string failed = "Tovlane could not change the usage setting. Try again.";
  {
    // The inner block releases the lock before the switch is touched. Failures return from inside
    // it, so the switch keeps its value.
    auto list = require_lists(app).list->lock();
    if (!list.ok()) return fail(failed);
    auto stored = (*list)->usage();
    if (!stored.ok()) return fail(failed);
    if (stored->share != share) {
      // Starting from a copy carries the record's other fields through the write.
      model::Usage changed = *stored;
      changed.share = share;
      if (!(*list)->set_usage(changed).ok()) return fail(failed);
    }
  }
  // Also runs when nothing was written, because a run may have started with reporting off although
  // the stored setting is on.
  if (auto sharing = app.state().try_state<Sharing>()) sharing->enabled->exchange(share);
  return {};
}

}  // namespace tovlane::desktop::usage
