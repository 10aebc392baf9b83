#pragma once
// Instants in UTC and calendar dates, with their RFC 3339 / ISO 8601 text
// forms. An instant is {seconds since the Unix epoch, nanoseconds}, so dates
// far from today cannot overflow; calendar arithmetic is our own (days from
// civil), never the C library's, so no time zone is involved here.
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tovlane {

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12, day 1-31).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1-12
  unsigned day;    // 1-31
};
// The date of a day count since 1970-01-01.
CivilDate civil_from_days(std::int64_t days);

// Days in the month of the year (leap years included).
unsigned days_in_month(std::int64_t year, unsigned month);

class Timestamp {
 public:
  static constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;

  // The Unix epoch.
  constexpr Timestamp() = default;

  // nanoseconds must be below one second; larger values carry into seconds.
  static constexpr Timestamp from_unix(std::int64_t seconds, std::uint32_t nanoseconds = 0) {
    return Timestamp(seconds + nanoseconds / kNanosPerSecond, nanoseconds % kNanosPerSecond);
  }

  // The range of RFC 3339 text: 0000-01-01T00:00:00Z to
  // 9999-12-31T23:59:59.999999999Z. Arithmetic saturates at these bounds.
  static Timestamp min();
  static Timestamp max();

  std::int64_t seconds() const { return seconds_; }
  std::uint32_t nanoseconds() const { return nanoseconds_; }

  // RFC 3339 date-time: date, 'T' or 't', HH:MM:SS, an optional fraction of
  // 1 to 9 digits, then 'Z', 'z' or +HH:MM / -HH:MM. The offset is applied, so
  // the result is in UTC. Anything else (a bare date, month 13, Feb 30,
  // hour 24, second 60, trailing text) has no value.
  static std::optional<Timestamp> parse_rfc3339(std::string_view text);

  // 2025-03-01T08:30:00Z, with a fraction only when it is not zero, in 3, 6
  // or 9 digits (the fewest that hold it exactly): 2025-03-01T08:30:00.250Z.
  std::string to_rfc3339() const;
  // The same with the offset written as +00:00 instead of Z.
  std::string to_rfc3339_offset() const;

  // The same instant without its fraction of a second.
  Timestamp floor_to_seconds() const { return Timestamp(seconds_, 0); }

  // Adds (or, when negative, subtracts) whole seconds, saturating at min()
  // and max() instead of overflowing.
  Timestamp plus_seconds(std::int64_t seconds) const;

  // Whole days since 1970-01-01 (rounded down) and the seconds into that
  // UTC day (0 to 86399).
  std::int64_t unix_days() const;
  std::int64_t seconds_of_day() const;

  friend constexpr auto operator<=>(const Timestamp&, const Timestamp&) = default;
  friend constexpr bool operator==(const Timestamp&, const Timestamp&) = default;

 private:
  constexpr Timestamp(std::int64_t seconds, std::uint32_t nanoseconds)
      : seconds_(seconds), nanoseconds_(nanoseconds) {}

  std::int64_t seconds_ = 0;
  std::uint32_t nanoseconds_ = 0;
};

// A calendar date without a time zone, written YYYY-MM-DD.
struct Date {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1-12
  std::uint8_t day = 1;    // 1-31

  // Exactly YYYY-MM-DD with a valid month and day for that month.
  static std::optional<Date> parse(std::string_view text);
  std::string to_string() const;

  // Days since 1970-01-01, and back.
  std::int64_t days_since_epoch() const;
  static Date from_days_since_epoch(std::int64_t days);

  friend constexpr auto operator<=>(const Date&, const Date&) = default;
  friend constexpr bool operator==(const Date&, const Date&) = default;
};

// RFC 3339 / YYYY-MM-DD text, so test failures show times readably.
std::ostream& operator<<(std::ostream& out, const Timestamp& time);
std::ostream& operator<<(std::ostream& out, const Date& date);

}  // namespace tovlane
