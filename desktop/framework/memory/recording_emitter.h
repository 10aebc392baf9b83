#pragma once
// An event emitter that keeps every event, in order, with the window it went
// to, for tests.
#include <mutex>
#include <optional>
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

  // An event with the window it was sent to; none: to every page.
  struct Sent {
    Event event;
    std::optional<std::string> window;
  };

  void emit_json(std::string_view name, std::string payload_json) override {
    record({{std::string(name), std::move(payload_json)}, std::nullopt});
  }
  void emit_json_to(const std::string& window, std::string_view name, std::string payload_json) override {
    record({{std::string(name), std::move(payload_json)}, window});
  }

  std::vector<Event> events() {
    std::lock_guard hold(mutex_);
    std::vector<Event> events;
    for (const Sent& sent : sent_) events.push_back(sent.event);
    return events;
  }

  std::vector<Sent> sent() {
    std::lock_guard hold(mutex_);
    return sent_;
  }

 private:
  void record(Sent sent) {
    std::lock_guard hold(mutex_);
    sent_.push_back(std::move(sent));
  }

  std::mutex mutex_;
  std::vector<Sent> sent_;
};

}  // namespace tovlane::desktop
