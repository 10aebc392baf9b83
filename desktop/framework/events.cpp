#include "desktop/framework/events.h"

#include "desktop/framework/call.h"

namespace tovlane::desktop {

void EventEmitter::emit(std::string_view name, const nlohmann::json& payload) {
  emit_json(name, to_json_text(payload));
}

}  // namespace tovlane::desktop
