#pragma once
// The usage-sharing setting as the settings window reads and changes it.
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/app.h"

namespace tovlane::desktop::usage {

// The stored setting (true when never set); not whether this run sends.
Expected<bool, std::string> usage_sharing(App& app);

// Stores the setting when it differs, then applies it to reporting. On any
// failure neither the stored setting nor reporting changes.
Expected<void, std::string> set_usage_sharing(App& app, bool share);

}  // namespace tovlane::desktop::usage
