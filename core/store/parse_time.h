#pragma once
// Reading a nullable time column. Stored times are written in UTC, ending in
// Z or in +00:00; any RFC 3339 offset reads. Unreadable text is no time,
// never an error, so one bad value cannot make a whole table unreadable.
#include <optional>
#include <string_view>

#include "core/base/timestamp.h"

namespace tovlane::store {

std::optional<Timestamp> parse_time(std::optional<std::string_view> text);

}  // namespace tovlane::store
