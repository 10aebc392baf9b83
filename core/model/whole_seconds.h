#pragma once
// Times recorded from the clock are cut to whole seconds, so that a stored
// time compares equal to the one it was taken from once read back.
#include "core/base/timestamp.h"

namespace tovlane::model {

// The time truncated toward the past to a whole second. A time whose count of
// nanoseconds since 1970 does not fit a signed 64-bit integer (before about
// 1677 or after about 2262) is returned unchanged.
Timestamp whole_seconds(const Timestamp& time);

}  // namespace tovlane::model
