#pragma once
// An event emitter that keeps every event, in order, for tests.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "desktop/framework/events.h"

namespace tovlane::desktop {

class RecordingEmitter : public EventEmitter {
 public:
  struct Event {
    std::string name;
    std::string payload_json;
    bool operator==(const Event&) const = default;
  };

  void emit_json(std::string_view name, std::string payload_json) override {
    std::lock_guard hold(mutex_);
    events_.push_back({std::string(name), std::move(payload_json)});
  }

  std::vector<Event> events() {
    std::lock_guard hold(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace tovlane::desktop
