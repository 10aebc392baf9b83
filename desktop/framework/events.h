#pragma once
// Host-to-page events: a name and one JSON payload, sent to every page or to
// one window's.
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
  // Sends the event to the page of one window only, for an event that no
  // other page listens to (the pointer over that window, sent many times a
  // second): the others would only wake to drop it. Emitters that have no
  // pages of their own send it as any other.
  virtual void emit_json_to(const std::string& window, std::string_view name, std::string payload_json) {
    (void)window;
    emit_json(name, std::move(payload_json));
  }

  void emit(std::string_view name, const nlohmann::json& payload);
  void emit_to(const std::string& window, std::string_view name, const nlohmann::json& payload);
};

// The one event that a page sends to the other pages.
inline constexpr std::string_view kPageEvent = "item-completed";

// Whether `name` is one of the events that the host itself sends to the pages.
bool is_host_event(std::string_view name);

}  // namespace tovlane::desktop
