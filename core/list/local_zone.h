#pragma once
// The local time zone: instants to wall-clock readings and back. g++ 12 has
// no time-zone database, so the system zone goes through localtime_r, which
// honours TZ. Everything else is built on one question, the UTC offset at an
// instant, so tests can put any zone behind the same interface.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/base/timestamp.h"
#include "core/list/local_date_time.h"

namespace tovlane {

class LocalZone {
 public:
  virtual ~LocalZone() = default;

  // Seconds east of UTC of the local clock at the instant.
  virtual std::int64_t utc_offset_at(Timestamp instant) const = 0;

  // The local wall-clock reading at the instant.
  LocalDateTime to_local(Timestamp instant) const;

  // Every instant at which the wall clock reads `local`, earliest first:
  // none while the clocks jump over it, two while they repeat it.
  std::vector<Timestamp> occurrences(const LocalDateTime& local) const;

  // The instant of a wall-clock reading: a repeated reading is taken at its
  // later occurrence (the smaller UTC offset); a skipped one is taken an
  // hour later on the wall clock, by the same rule. None when that hour later
  // is skipped too.
  std::optional<Timestamp> to_instant(const LocalDateTime& local) const;
};

// The operating system's zone as this process sees it: TZ when set, else
// the system's configured zone.
class SystemLocalZone final : public LocalZone {
 public:
  std::int64_t utc_offset_at(Timestamp instant) const override;
};

// A zone without daylight saving (UTC when the offset is 0).
class FixedOffsetZone final : public LocalZone {
 public:
  explicit FixedOffsetZone(std::int64_t offset_seconds = 0) : offset_seconds_(offset_seconds) {}
  std::int64_t utc_offset_at(Timestamp) const override { return offset_seconds_; }

 private:
  std::int64_t offset_seconds_;
};

}  // namespace tovlane
