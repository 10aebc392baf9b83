#pragma once
// An event emitter that drops every event, for benchmarks that must not
// measure the keeping of events.
#include <string>
#include <string_view>

#include "desktop/framework/events.h"

namespace tovlane::desktop {

class DroppedEvents final : public EventEmitter {
 public:
  void emit_json(std::string_view, std::string) override {}
};

}  // namespace tovlane::desktop
