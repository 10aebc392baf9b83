#include "desktop/state/lists.h"

namespace tovlane::desktop {

std::shared_ptr<Lists> lists_lookup(App& app) { return app.state().try_state<Lists>(); }

Lists& require_lists(App& app) { return app.state().state<Lists>(); }

}  // namespace tovlane::desktop
