#include "desktop/usage/usage.h"

#include "desktop/commands/usage_commands.h"

namespace tovlane::desktop::usage {

void start(App&) {}

void record(App& app, const UsageEvent& event) { record_usage(app, event.name); }

}  // namespace tovlane::desktop::usage
