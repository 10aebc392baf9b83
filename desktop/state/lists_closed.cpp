/*
 * Runs a callback inside the store's closed_while with the list mutex held, and carries the
 * callback's own result out through a captured local.
 */
#include "desktop/state/lists_closed.h"

#include "desktop/framework/fatal.h"
#include "desktop/state/lists.h"

namespace tovlane::desktop {

Expected<void, std::string> with_lists_closed(App& app, const std::function<Expected<void, std::string>()>& replace) {
  std::shared_ptr<Lists> lists = lists_lookup(app);
  if (!lists || !lists->list) return replace();
  auto held = lists->list->lock();
  if (!held.ok()) return replace();
  Expected<void, std::string> replaced;
  // This result tells only of the reopening; a failed replace travels separately in `replaced`.
  auto reopened = (*held)->store().closed_while([&] { replaced = replace(); });
  if (!reopened) fatal_stop("the list could not be opened again after a failed restart: " + reopened.error().message());
  return replaced;
}

}  // namespace tovlane::desktop
