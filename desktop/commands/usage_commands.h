#pragma once
// The page commands that read and change the usage-sharing setting.
#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"

namespace tovlane::desktop::commands {

CommandResult usage_sharing(App& app);
CommandResult set_usage_sharing(App& app, bool share);

}  // namespace tovlane::desktop::commands
