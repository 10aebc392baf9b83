/*
 * Turns JSON payloads into text for the emitter's virtual senders, and recognises the host's own
 * event names.
 */
#include "desktop/framework/events.h"

#include <algorithm>
#include <array>

#include "desktop/framework/call.h"

namespace tovlane::desktop {

void EventEmitter::emit(std::string_view name, const nlohmann::json& payload) {
  emit_json(name, to_json_text(payload));
}

void EventEmitter::emit_to(const std::string& window, std::string_view name, const nlohmann::json& payload) {
  emit_json_to(window, name, to_json_text(payload));
}

bool is_host_event(std::string_view name) {
  // The size must equal the number of names: a larger one adds empty entries, and an empty name
  // would then match.
  static constexpr std::array<std::string_view, 12> kHostEvents = {
      "items-changed", "account-changed", "toggle-hidden", "nudge-due",   "grows-up",    "pointer",
      "pointer-at",    "wheel-pointer-at", "panel-focus",  "wheel-focus", "wheel-open", "wheel-shown"};
  return std::find(kHostEvents.begin(), kHostEvents.end(), name) != kHostEvents.end();
}

}  // namespace tovlane::desktop
