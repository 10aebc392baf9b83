#include "core/base/json_parser.h"

#include "core/base/json_scanner.h"

namespace tovlane::json {

Expected<Value, JsonError> parse(std::string_view text) { return Scanner(text).document(); }

}  // namespace tovlane::json
