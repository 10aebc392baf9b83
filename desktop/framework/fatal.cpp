#include "desktop/framework/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace tovlane::desktop {

void fatal_stop(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  // No static destructors: worker threads may still be running.
  std::_Exit(kFatalStatus);
}

}  // namespace tovlane::desktop
