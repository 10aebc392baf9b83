#pragma once
// The host's way of stopping on an error it cannot go on from: one line on
// standard error and exit status 101, the status every fatal stop shares.
#include <string_view>

namespace tovlane::desktop {

inline constexpr int kFatalStatus = 101;

[[noreturn]] void fatal_stop(std::string_view message);

}  // namespace tovlane::desktop
