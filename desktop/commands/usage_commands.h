#pragma once
// Usage sharing as the commands see it. Reporting itself comes with the
// usage service; until then recording an event does nothing.
#include <string_view>

#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"

namespace tovlane::desktop {

// Records one usage event; never waits and never fails.
void record_usage(App& app, std::string_view event);

namespace commands {

CommandResult usage_sharing(App& app);
CommandResult set_usage_sharing(App& app, bool share);

}  // namespace commands
}  // namespace tovlane::desktop
