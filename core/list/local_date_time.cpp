/*
 * Turns calendar dates and times of day into plain counts of days or seconds since 1970-01-01 and
 * back, so that shifting a reading is integer addition. Readings built from minutes or shifted by
 * seconds both pass through from_wall_seconds, which splits the count into a date and a second of
 * that day.
 */
#include "core/list/local_date_time.h"

namespace tovlane {
namespace {

// Division rounding towards negative infinity, for days before 1970.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  std::int64_t quotient = value / divisor;
  if (value % divisor != 0 && value < 0) --quotient;
  return quotient;
}

}  // namespace

unsigned weekday(const Date& date) {
  // 1970-01-01 was a Thursday (4).
  const std::int64_t days = date.days_since_epoch();
  // The remainder can be negative before 1970, hence the second round: 1969-12-28 is day -4, which
  // gives -1, then 6, then 7 for Sunday.
  return static_cast<unsigned>(((days + 3) % 7 + 7) % 7) + 1;
}

Date add_days(const Date& date, std::int64_t days) {
  return Date::from_days_since_epoch(date.days_since_epoch() + days);
}

LocalDateTime LocalDateTime::at_minutes(const Date& date, std::uint32_t minutes) {
  return from_wall_seconds(date.days_since_epoch() * kSecondsPerDay +
                           static_cast<std::int64_t>(minutes) * 60);
}

std::int64_t LocalDateTime::wall_seconds() const {
  return date.days_since_epoch() * kSecondsPerDay + second_of_day;
}

LocalDateTime LocalDateTime::from_wall_seconds(std::int64_t wall_seconds,
                                               std::uint32_t nanosecond) {
  // Flooring keeps second_of_day within 0 to 86399: a count of -1 becomes day -1, second 86399.
  const std::int64_t days = floor_div(wall_seconds, kSecondsPerDay);
  LocalDateTime local;
  local.date = Date::from_days_since_epoch(days);
  local.second_of_day = static_cast<std::uint32_t>(wall_seconds - days * kSecondsPerDay);
  local.nanosecond = nanosecond;
  return local;
}

LocalDateTime LocalDateTime::plus_seconds(std::int64_t seconds) const {
  return from_wall_seconds(wall_seconds() + seconds, nanosecond);
}

}  // namespace tovlane
