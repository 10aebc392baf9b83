// The RFC 3339 and date readers over arbitrary text; what they accept must
// write out and read back as the same instant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/base/timestamp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tovlane::Date;
  using tovlane::Timestamp;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const std::optional<Timestamp> time = Timestamp::parse_rfc3339(text)) {
    if (Timestamp::parse_rfc3339(time->to_rfc3339()) != time) std::abort();
    if (Timestamp::parse_rfc3339(time->to_rfc3339_offset()) != time) std::abort();
    (void)time->plus_seconds(static_cast<std::int64_t>(size) * 1'000'000'000'000);
  }
  if (const std::optional<Date> date = Date::parse(text)) {
    if (date->to_string() != text) std::abort();
  }
  return 0;
}
