#include "desktop/state/lists.h"

namespace tovlane::desktop {

std::shared_ptr<Lists> lists_lookup(App& app) { return app.state().try_state<Lists>(); }

Lists& require_lists(App& app) { return app.state().state<Lists>(); }

std::optional<ClosedLists> close_lists(App& app) {
  std::shared_ptr<Lists> lists = lists_lookup(app);
  if (!lists || !lists->list) return std::nullopt;
  auto held = lists->list->lock();
  if (!held.ok()) return std::nullopt;
  {
    // Moved out and destroyed here: the facade keeps an empty store, which
    // nobody reaches while the lock is held.
    store::Store closing = std::move((*held)->store());
  }
  return std::optional<ClosedLists>(std::move(held).value());
}

}  // namespace tovlane::desktop
