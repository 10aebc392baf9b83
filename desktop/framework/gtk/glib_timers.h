#pragma once
// Timers as GLib timeouts on the default main context.
#include "desktop/framework/timers.h"

namespace tovlane::desktop {

class GlibTimers final : public Timers {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> task) override;
};

}  // namespace tovlane::desktop
