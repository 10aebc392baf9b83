#include "desktop/window/user_moves.h"

namespace tovlane::desktop::window {

WindowResult<void> adopt_user_move(App&, const std::string&, bool) { return {}; }

}  // namespace tovlane::desktop::window
