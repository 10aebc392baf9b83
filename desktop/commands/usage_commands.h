#pragma once
// Usage sharing as the commands see it. Reporting itself comes with the
// usage service, which registers its recorder; until then recording an event
// does nothing.
#include <string_view>

#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"

namespace tovlane::desktop {

// Takes usage events for posting in the background. Registered in the
// managed state under this type by the usage reporter when it starts.
class UsageRecorder {
 public:
  virtual ~UsageRecorder() = default;
  // Returns at once; never fails.
  virtual void record(std::string_view event) = 0;
};

// Records one usage event with the registered recorder, if any; never waits
// and never fails.
void record_usage(App& app, std::string_view event);

namespace commands {

CommandResult usage_sharing(App& app);
CommandResult set_usage_sharing(App& app, bool share);

}  // namespace commands
}  // namespace tovlane::desktop
