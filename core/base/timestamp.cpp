/*
 * Converts between date text, day counts and instants. Parsing checks the fields, turns the date
 * into days since 1970, adds the time of day and takes off the offset; formatting splits an
 * instant into day and second of day and runs the calendar conversion backwards. Both directions
 * share the same two day-count functions, which must stay exact inverses. Divisions of values that
 * may be negative are corrected to round down, so times before 1970 land on the right day.
 */
#include "core/base/timestamp.h"

#include <cstdio>
#include <ostream>

namespace tovlane {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Reads exactly `count` decimal digits at `pos`.
bool read_digits(std::string_view text, std::size_t pos, std::size_t count, std::int64_t& out) {
  // Checks the length itself, so callers may pass a position beyond the end of the text.
  if (pos + count > text.size()) return false;
  std::int64_t value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

// YYYY-MM-DD at the start of `text`, as a day count.
std::optional<std::int64_t> read_date_days(std::string_view text) {
  std::int64_t year = 0, month = 0, day = 0;
  // The first four digits are read before the length test, which in turn comes before the direct
  // reads at 4 and 7.
  if (!read_digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' ||
      !read_digits(text, 5, 2, month) || text[7] != '-' || !read_digits(text, 8, 2, day)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12) return std::nullopt;
  // The month must be known to be valid first. The limit depends on the year: 2024-02-29 passes,
  // 2025-02-29 does not.
  if (day < 1 || day > days_in_month(year, static_cast<unsigned>(month))) return std::nullopt;
  return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

// The year as four digits, or with a sign and at least four digits outside
// 0000-9999 (only reachable through from_unix).
void append_year(std::string& out, std::int64_t year) {
  char buffer[32];
  if (year >= 0 && year <= 9999) {
    std::snprintf(buffer, sizeof buffer, "%04lld", static_cast<long long>(year));
  } else {
    // The width of five includes the sign, so -1 becomes "-0001" and 10000 becomes "+10000".
    std::snprintf(buffer, sizeof buffer, "%+05lld", static_cast<long long>(year));
  }
  out += buffer;
}

void append_two(std::string& out, unsigned value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

// Date, 'T', time and (when not zero) the fraction in 3, 6 or 9 digits.
std::string format_without_offset(const Timestamp& time) {
  const CivilDate date = civil_from_days(time.unix_days());
  const std::int64_t second_of_day = time.seconds_of_day();
  std::string out;
  out.reserve(36);
  append_year(out, date.year);
  out.push_back('-');
  append_two(out, date.month);
  out.push_back('-');
  append_two(out, date.day);
  out.push_back('T');
  append_two(out, static_cast<unsigned>(second_of_day / 3600));
  out.push_back(':');
  append_two(out, static_cast<unsigned>(second_of_day / 60 % 60));
  out.push_back(':');
  append_two(out, static_cast<unsigned>(second_of_day % 60));
  std::uint32_t nanos = time.nanoseconds();
  if (nanos != 0) {
    int digits = 9;
    // The coarsest unit is tried first, to get the fewest digits: 250000000 becomes 250 with three
    // digits, while 250001000 needs six.
    if (nanos % 1'000'000 == 0) {
      nanos /= 1'000'000;
      digits = 3;
    } else if (nanos % 1'000 == 0) {
      nanos /= 1'000;
      digits = 6;
    }
    char buffer[16];
    // Zero padding keeps the place value: 5000000 nanoseconds have been reduced to 5 and must read
    // ".005".
    std::snprintf(buffer, sizeof buffer, ".%0*u", digits, static_cast<unsigned>(nanos));
    out += buffer;
  }
  return out;
}

}  // namespace

// For 1970-01-01 the shifted year is 1969, so era 4 and year 369 of it. The day of the year is 306
// and the day of the era 135080; 4 * 146097 + 135080 is 719468, and taking off that constant gives
// day 0.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // is the last day of its year.
  year -= month <= 2 ? 1 : 0;
  // Division truncates towards zero, so a negative year is shifted first: -1 gives era -1, not 0.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Any five months from March on take 153 days, and the rounding spreads the 30s and 31s
  // correctly. January is month 10 here: (1530 + 2) / 5 = 306 days precede it.
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters only on the final day of
  // an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  const unsigned day = static_cast<unsigned>(day_of_year - (153 * month_index + 2) / 5 + 1);
  // Index 0 is March, so 10 and 11 are January and February, which also get back the year that was
  // borrowed.
  const unsigned month = static_cast<unsigned>(month_index < 10 ? month_index + 3 : month_index - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A result of 0 lets no day pass as valid, and the table is not read out of bounds.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

Timestamp Timestamp::min() { return Timestamp(days_from_civil(0, 1, 1) * kSecondsPerDay, 0); }

Timestamp Timestamp::max() {
  return Timestamp(days_from_civil(9999, 12, 31) * kSecondsPerDay + kSecondsPerDay - 1, kNanosPerSecond - 1);
}

std::optional<Timestamp> Timestamp::parse_rfc3339(std::string_view text) {
  // 2025-03-01T08:30:00[.fraction](Z|+HH:MM|-HH:MM)
  const std::optional<std::int64_t> days = read_date_days(text);
  // The shortest full form, ending in Z without a fraction, has 20 characters, so the fixed
  // positions below can be read directly.
  if (!days || text.size() < 20 || (text[10] != 'T' && text[10] != 't')) return std::nullopt;
  std::int64_t hour = 0, minute = 0, second = 0;
  if (!read_digits(text, 11, 2, hour) || text[13] != ':' || !read_digits(text, 14, 2, minute) ||
      text[16] != ':' || !read_digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

  std::size_t pos = 19;
  std::uint32_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Nine digits are the full precision; a tenth is refused rather than rounded.
      if (++digits > 9) return std::nullopt;
      nanos = nanos * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    // Scales the fraction to nanoseconds: ".25" is read as 25 and multiplied by ten seven times,
    // giving 250000000.
    for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
  }

  std::int64_t offset_seconds = 0;
  // Text that stops after the seconds or the fraction has no offset, so it names no instant.
  if (pos >= text.size()) return std::nullopt;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    std::int64_t offset_hour = 0, offset_minute = 0;
    if (!read_digits(text, pos + 1, 2, offset_hour) || pos + 3 >= text.size() || text[pos + 3] != ':' ||
        !read_digits(text, pos + 4, 2, offset_minute) || offset_hour > 23 || offset_minute > 59) {
      return std::nullopt;
    }
    offset_seconds = (offset_hour * 60 + offset_minute) * 60 * (text[pos] == '+' ? 1 : -1);
    // The sign, two digits, the colon and two more digits.
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  const std::int64_t local = *days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  // The offset says how far local time is ahead of UTC, so it is subtracted: 08:30 at +02:00 is
  // 06:30 UTC. Offsets are whole minutes and leave the nanoseconds alone.
  const Timestamp result(local - offset_seconds, nanos);
  // An offset can move the edge years out of the written range; such an
  // instant could not be written back as text that reads, so refuse it.
  if (result < min() || result > max()) return std::nullopt;
  return result;
}

std::string Timestamp::to_rfc3339() const { return format_without_offset(*this) + "Z"; }

std::string Timestamp::to_rfc3339_offset() const { return format_without_offset(*this) + "+00:00"; }

Timestamp Timestamp::plus_seconds(std::int64_t seconds) const {
  std::int64_t sum = 0;
  // Signed overflow is undefined in C++, so it is caught during the addition. It can only happen
  // in the direction of `seconds`, whose sign therefore picks the bound.
  if (__builtin_add_overflow(seconds_, seconds, &sum)) {
    return seconds > 0 ? max() : min();
  }
  const Timestamp result(sum, nanoseconds_);
  // A sum that fits in 64 bits can still be outside the years that can be written. The bound
  // replaces the whole value, fraction included.
  if (result > max()) return max();
  if (result < min()) return min();
  return result;
}

std::int64_t Timestamp::unix_days() const {
  // Rounds down instead of towards zero: second -1 is on day -1, and so is -86400, which divides
  // evenly and needs no correction.
  return seconds_ / kSecondsPerDay - (seconds_ % kSecondsPerDay < 0 ? 1 : 0);
}

std::int64_t Timestamp::seconds_of_day() const {
  const std::int64_t rest = seconds_ % kSecondsPerDay;
  // Matches the rounding of unix_days(), so day * 86400 plus this value gives the seconds back: -1
  // is day -1, second 86399.
  return rest < 0 ? rest + kSecondsPerDay : rest;
}

std::optional<Date> Date::parse(std::string_view text) {
  // The shared date reader looks only at the start of the text, so anything after the date has to
  // be refused here.
  if (text.size() != 10) return std::nullopt;
  const std::optional<std::int64_t> days = read_date_days(text);
  if (!days) return std::nullopt;
  return from_days_since_epoch(*days);
}

std::string Date::to_string() const {
  std::string out;
  append_year(out, year);
  out.push_back('-');
  append_two(out, month);
  out.push_back('-');
  append_two(out, day);
  return out;
}

std::int64_t Date::days_since_epoch() const { return days_from_civil(year, month, day); }

Date Date::from_days_since_epoch(std::int64_t days) {
  const CivilDate civil = civil_from_days(days);
  return Date{static_cast<std::int32_t>(civil.year), static_cast<std::uint8_t>(civil.month),
              static_cast<std::uint8_t>(civil.day)};
}

std::ostream& operator<<(std::ostream& out, const Timestamp& time) { return out << time.to_rfc3339(); }
std::ostream& operator<<(std::ostream& out, const Date& date) { return out << date.to_string(); }

}  // namespace tovlane
