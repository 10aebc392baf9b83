/*
 * Checks wall-clock arithmetic and the conversion between instants and local readings in both
 * directions. Fixed offsets cover the plain sums, real zones selected through TZ cover daylight
 * saving, and an artificial zone covers a two-hour jump. SystemLocalZone consults TZ on every
 * query, so each test that uses it sets TZ before asking.
 */
#include "core/list/local_zone.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/base/testing/case_names.h"
#include "core/list/testing/jump_zone.h"
#include "core/list/testing/scoped_time_zone.h"

namespace tovlane {
namespace {

// The parse result is dereferenced unchecked, so the text must be valid RFC 3339.
Timestamp utc(const char* text) { return *Timestamp::parse_rfc3339(text); }

LocalDateTime wall(int year, int month, int day, int hour, int minute) {
  const Date date{static_cast<std::int32_t>(year), static_cast<std::uint8_t>(month),
                  static_cast<std::uint8_t>(day)};
  return LocalDateTime::at_minutes(date, static_cast<std::uint32_t>(hour * 60 + minute));
}

// Gives a missing instant a printable form, so that both outcomes can be compared as strings.
std::string text(const std::optional<Timestamp>& instant) {
  return instant ? instant->to_rfc3339() : "none";
}

TEST(LocalDateTimeTest, WeekdaysRunMondayOneToSundaySeven) {
  EXPECT_EQ(weekday(Date{1970, 1, 1}), 4u);    // a Thursday
  EXPECT_EQ(weekday(Date{2025, 10, 27}), 1u);  // a Monday
  EXPECT_EQ(weekday(Date{2025, 10, 26}), 7u);  // a Sunday
  EXPECT_EQ(weekday(Date{1969, 12, 28}), 7u);  // before the epoch
}

TEST(LocalDateTimeTest, MinutesRollIntoTheNextDayAndYear) {
  EXPECT_EQ(LocalDateTime::at_minutes(Date{2024, 12, 31}, 1440), wall(2025, 1, 1, 0, 0));
  EXPECT_EQ(add_days(Date{2025, 1, 1}, -1), (Date{2024, 12, 31}));
  // 2024 is a leap year, so an hour after 23:30 on 28 February falls on the 29th.
  EXPECT_EQ(wall(2024, 2, 28, 23, 30).plus_seconds(3600), wall(2024, 2, 29, 0, 30));
  EXPECT_EQ(wall(2025, 3, 1, 8, 5).minute_of_day(), 485u);
}

TEST(LocalZoneTest, FixedOffsetReadsAndResolvesTheWallClock) {
  const FixedOffsetZone zone(-5 * 3600);
  const auto instant = utc("2025-01-01T03:15:00.5Z");
  const LocalDateTime local = zone.to_local(instant);
  // Five hours before 03:15 UTC is 22:15 on the previous day, which here also changes the month
  // and the year.
  EXPECT_EQ(local.date, (Date{2024, 12, 31}));
  EXPECT_EQ(local.second_of_day, 22u * 3600 + 15 * 60);
  EXPECT_EQ(local.nanosecond, 500'000'000u);
  EXPECT_EQ(zone.to_instant(local), instant);
}

// Each case pins TZ to a zone that changes its clocks on the day.
struct DaylightCase {
  const char* zone;
  LocalDateTime local;
  const char* expected;  // UTC
  // How many instants show the reading: 0 when the clocks skip it, 2 when they repeat it,
  // otherwise 1.
  std::size_t occurrences;
};


// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case, so it
// has to stay in the namespace of DaylightCase.
void PrintTo(const DaylightCase& c, std::ostream* out) {
  *out << c.zone << " " << c.local.date.to_string() << " minute " << c.local.minute_of_day();
}

class DaylightSavingTest : public ::testing::TestWithParam<DaylightCase> {};

TEST_P(DaylightSavingTest, RepeatedTakesTheLaterAndSkippedMovesAnHourOn) {
  const DaylightCase& c = GetParam();
  testing::ScopedTimeZone tz(c.zone);
  const SystemLocalZone zone;
  EXPECT_EQ(zone.occurrences(c.local).size(), c.occurrences);
  EXPECT_EQ(text(zone.to_instant(c.local)), c.expected);
}

// In Berlin 02:30 on 26 October happens at 00:30 UTC (offset +2) and at 01:30 UTC (offset +1), and
// the later one is expected. On 30 March 02:30 does not exist, so 03:30 is resolved instead, which
// at +2 is 01:30 UTC.
INSTANTIATE_TEST_SUITE_P(
    Zones, DaylightSavingTest,
    ::testing::Values(
        // Berlin sets the clocks back from 03:00 to 02:00 and forward from 02:00 to 03:00.
        DaylightCase{"Europe/Berlin", wall(2025, 10, 26, 2, 30), "2025-10-26T01:30:00Z", 2},
        DaylightCase{"Europe/Berlin", wall(2025, 3, 30, 2, 30), "2025-03-30T01:30:00Z", 0},
        DaylightCase{"Europe/Berlin", wall(2025, 3, 30, 3, 0), "2025-03-30T01:00:00Z", 1},
        DaylightCase{"Europe/Berlin", wall(2025, 7, 1, 12, 0), "2025-07-01T10:00:00Z", 1},
        // Dublin's zone data calls winter its daylight saving (a negative
        // saving); the wall clock moves exactly as in London.
        DaylightCase{"Europe/Dublin", wall(2025, 10, 26, 1, 30), "2025-10-26T01:30:00Z", 2},
        DaylightCase{"Europe/Dublin", wall(2025, 3, 30, 1, 30), "2025-03-30T01:30:00Z", 0},
        DaylightCase{"Europe/Dublin", wall(2025, 1, 15, 9, 0), "2025-01-15T09:00:00Z", 1},
        DaylightCase{"Europe/Dublin", wall(2025, 7, 15, 9, 0), "2025-07-15T08:00:00Z", 1},
        // Southern hemisphere: clocks go back in April.
        DaylightCase{"Australia/Sydney", wall(2025, 4, 6, 2, 30), "2025-04-05T16:30:00Z", 2}),
    [](const auto& info) { return tovlane::testing::case_name(std::string(info.param.zone) + " " + info.param.expected); });

TEST(SystemLocalZoneTest, ReadsTheWallClockOfTz) {
  testing::ScopedTimeZone tz("Europe/Dublin");
  const SystemLocalZone zone;
  EXPECT_EQ(zone.to_local(utc("2025-07-15T08:00:00Z")), wall(2025, 7, 15, 9, 0));
  EXPECT_EQ(zone.to_local(utc("2025-01-15T09:00:00Z")), wall(2025, 1, 15, 9, 0));
  // Both occurrences of the repeated 01:30.
  EXPECT_EQ(zone.to_local(utc("2025-10-26T00:30:00Z")), wall(2025, 10, 26, 1, 30));
  // An hour after the instant above, the clock shows the same reading again, so a reading alone
  // cannot tell the two apart.
  EXPECT_EQ(zone.to_local(utc("2025-10-26T01:30:00Z")), wall(2025, 10, 26, 1, 30));
}

TEST(SystemLocalZoneTest, FollowsAChangedTz) {
  const auto instant = utc("2025-07-01T12:00:00Z");
  // One zone object serves both blocks, so the second expectation fails if an offset is remembered
  // from the first. Kolkata is 5 h 30 min ahead, which is 19,800 seconds.
  const SystemLocalZone zone;
  {
    testing::ScopedTimeZone tz("UTC");
    EXPECT_EQ(zone.utc_offset_at(instant), 0);
  }
  {
    testing::ScopedTimeZone tz("Asia/Kolkata");
    EXPECT_EQ(zone.utc_offset_at(instant), 19'800);
  }
}

TEST(LocalZoneTest, NoInstantWhenAnHourLaterIsSkippedToo) {
  // The clocks jump two hours at once, from 01:00 to 03:00.
  const testing::JumpZone zone(utc("2025-03-30T01:00:00Z"), 0, 7200);
  // For 01:30 the retry at 02:30 is still inside the gap, so nothing is found. For 02:30 the retry
  // is 03:30, which exists and is 01:30 UTC at the new offset of 7200.
  EXPECT_EQ(text(zone.to_instant(wall(2025, 3, 30, 1, 30))), "none");
  EXPECT_EQ(text(zone.to_instant(wall(2025, 3, 30, 2, 30))), "2025-03-30T01:30:00Z");
  EXPECT_EQ(text(zone.to_instant(wall(2025, 3, 30, 3, 0))), "2025-03-30T01:00:00Z");
}

}  // namespace
}  // namespace tovlane
