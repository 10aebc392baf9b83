#pragma once
// Host-to-page events: a name and one JSON payload, sent to every page.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tovlane::desktop {

class EventEmitter {
 public:
  virtual ~EventEmitter() = default;
  // Sends the event to every page. Callable from any thread; never waits for
  // a page. Events of one sender reach each page in the order sent.
  virtual void emit_json(std::string_view name, std::string payload_json) = 0;

  void emit(std::string_view name, const nlohmann::json& payload);
};

// The one event that a page sends to the other pages.
inline constexpr std::string_view kPageEvent = "item-completed";

// Whether `name` is one of the events that the host itself sends to the pages.
bool is_host_event(std::string_view name);

}  // namespace tovlane::desktop
