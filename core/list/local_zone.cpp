#include "core/list/local_zone.h"

#include <algorithm>
#include <ctime>

namespace tovlane {
namespace {

constexpr std::int64_t kHour = 3600;

// The offsets in force around a wall-clock reading. Every instant that shows
// it lies within 14 hours of the reading taken as UTC, and zones change their
// offset at most once in a few months, so sampling a day either side every
// six hours finds every offset that could apply.
std::vector<std::int64_t> offsets_near(const LocalZone& zone, std::int64_t wall_seconds) {
  std::vector<std::int64_t> offsets;
  for (std::int64_t probe = -24; probe <= 24; probe += 6) {
    const auto instant = Timestamp::from_unix(wall_seconds + probe * kHour);
    const std::int64_t offset = zone.utc_offset_at(instant);
    if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
      offsets.push_back(offset);
  }
  return offsets;
}

}  // namespace

LocalDateTime LocalZone::to_local(Timestamp instant) const {
  return LocalDateTime::from_wall_seconds(instant.seconds() + utc_offset_at(instant),
                                          instant.nanoseconds());
}

std::vector<Timestamp> LocalZone::occurrences(const LocalDateTime& local) const {
  // An offset is real for this reading only when the instant it gives
  // carries that same offset; this holds whichever way the zone labels its
  // seasons (Europe/Dublin calls winter time its daylight saving).
  const std::int64_t wall = local.wall_seconds();
  std::vector<Timestamp> found;
  for (std::int64_t offset : offsets_near(*this, wall)) {
    const auto candidate = Timestamp::from_unix(wall - offset, local.nanosecond);
    if (utc_offset_at(candidate) == offset &&
        std::find(found.begin(), found.end(), candidate) == found.end())
      found.push_back(candidate);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::optional<Timestamp> LocalZone::to_instant(const LocalDateTime& local) const {
  for (const LocalDateTime& reading : {local, local.plus_seconds(kHour)}) {
    const std::vector<Timestamp> found = occurrences(reading);
    if (!found.empty()) return found.back();
  }
  return std::nullopt;
}

std::int64_t SystemLocalZone::utc_offset_at(Timestamp instant) const {
  // localtime_r need not notice a changed TZ by itself; tzset does (and
  // returns at once when nothing changed).
  tzset();
  const std::time_t seconds = static_cast<std::time_t>(instant.seconds());
  std::tm fields{};
  if (localtime_r(&seconds, &fields) == nullptr) return 0;
  return fields.tm_gmtoff;
}

}  // namespace tovlane
