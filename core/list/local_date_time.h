#pragma once
// A reading of the local wall clock: a calendar date and a time of day with
// no UTC offset attached. Schedules are evaluated on these; only a LocalZone
// turns one back into an instant.
#include <compare>
#include <cstdint>

#include "core/base/timestamp.h"

namespace tovlane {

// Weekday number of a date: Monday 1 to Sunday 7.
unsigned weekday(const Date& date);

// The date `days` days after (before, when negative) `date`.
Date add_days(const Date& date, std::int64_t days);

struct LocalDateTime {
  static constexpr std::uint32_t kSecondsPerDay = 86'400;

  Date date;
  std::uint32_t second_of_day = 0;  // 0 to 86399
  std::uint32_t nanosecond = 0;     // 0 to 999999999

  // `minutes` after the start of `date`; 1440 and more roll into later days.
  static LocalDateTime at_minutes(const Date& date, std::uint32_t minutes);

  // Seconds since 1970-01-01 00:00 on this wall clock (as if it were UTC),
  // and back. These make wall-clock arithmetic plain integer arithmetic.
  std::int64_t wall_seconds() const;
  static LocalDateTime from_wall_seconds(std::int64_t wall_seconds, std::uint32_t nanosecond = 0);

  LocalDateTime plus_seconds(std::int64_t seconds) const;

  // Hour * 60 + minute; seconds and fractions are ignored.
  std::uint32_t minute_of_day() const { return second_of_day / 60; }

  friend constexpr auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
  friend constexpr bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

}  // namespace tovlane
