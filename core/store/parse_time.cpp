/*
 * Turns nullable column text into a time, passing NULL through as none.
 */
#include "core/store/parse_time.h"

namespace tovlane::store {

std::optional<Timestamp> parse_time(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return Timestamp::parse_rfc3339(*text);
}

}  // namespace tovlane::store
