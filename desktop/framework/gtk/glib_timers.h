#pragma once
// Timers as GLib timeouts on the default main context.
#include <memory>

#include "desktop/framework/timers.h"

namespace tovlane::desktop {

// Timers still pending when this object goes (on the main thread) never run
// their tasks, so nothing reaches an application that has ended.
class GlibTimers final : public Timers {
 public:
  Id after(std::chrono::milliseconds delay, std::function<void()> task) override;
  void cancel(Id id) override;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovlane::desktop
