#include "desktop/usage/usage.h"

namespace tovlane::desktop::usage {

void start(App&) {}

// Nothing is registered to send with yet: the event is dropped.
void record(App&, const UsageEvent&) {}

}  // namespace tovlane::desktop::usage
