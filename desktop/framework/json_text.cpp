/*
 * Dumps a JSON value without indentation; the replace handler keeps bad UTF-8 from throwing.
 */
#include "desktop/framework/json_text.h"

namespace tovlane::desktop {

JsonText JsonText::of(const nlohmann::json& value) {
  return JsonText(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace tovlane::desktop
