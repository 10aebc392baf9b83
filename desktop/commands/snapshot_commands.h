#pragma once
// The panel state the pages read, the completed items, and the switch of
// context by hand.
#include <optional>

#include "core/base/clock.h"
#include "core/base/uuid.h"
#include "core/list/local_zone.h"
#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"
#include "desktop/state/lists.h"

namespace tovlane::desktop::commands {

CommandResult snapshot(Lists& lists);
CommandResult completed_items(Lists& lists);
// none: the default context.
CommandResult switch_context(App& app, Lists& lists, const std::optional<Uuid>& context);
// The same at the clock's time on the zone's wall clock.
CommandResult switch_context(App& app, Lists& lists, const std::optional<Uuid>& context, Clock& clock,
                             const LocalZone& zone);

}  // namespace tovlane::desktop::commands
