/*
 * Pins the calendar arithmetic and the text forms of Timestamp and Date, then the two clocks.
 * Expectations are largely written as text: a local helper reads a literal, the value is changed
 * or written back, and the result is compared with another literal. Malformed inputs go to the
 * reader directly, because the helper counts an empty result as a failure. The tests share no
 * state and can run in any order.
 */
#include "core/base/timestamp.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/base/clock.h"

namespace tovlane {
namespace {

// An unreadable literal is recorded as a failure without ending the test, which then goes on with
// a default Timestamp, the epoch.
Timestamp parse(const char* text) {
  const std::optional<Timestamp> time = Timestamp::parse_rfc3339(text);
  EXPECT_TRUE(time) << text;
  return time.value_or(Timestamp());
}

TEST(TimestampTest, WritesFractionOnlyWhenNeededInThreeSixOrNineDigits) {
  const Timestamp base = parse("2025-03-01T08:30:00Z");
  struct Case {
    std::uint32_t nanos;
    const char* text;
  } cases[] = {
      {0, "2025-03-01T08:30:00Z"},
      {250'000'000, "2025-03-01T08:30:00.250Z"},
      {1'000, "2025-03-01T08:30:00.000001Z"},
      {1, "2025-03-01T08:30:00.000000001Z"},
      {123'456'789, "2025-03-01T08:30:00.123456789Z"},
      {120'000, "2025-03-01T08:30:00.000120Z"},
  };
  for (const Case& c : cases) {
    // 120'000 ns is 120 microseconds: three digits would lose it and six hold it, so the fraction
    // is .000120, its trailing zero kept to fill the group.
    const Timestamp time = Timestamp::from_unix(base.seconds(), c.nanos);
    EXPECT_EQ(time.to_rfc3339(), c.text);
    EXPECT_EQ(Timestamp::parse_rfc3339(c.text), time) << c.text;
  }
}

TEST(TimestampTest, KnownInstants) {
  EXPECT_EQ(parse("1970-01-01T00:00:00Z"), Timestamp());
  EXPECT_EQ(parse("2025-03-01T08:30:00Z").seconds(), 1740817800);
  // One second before the epoch must borrow from the day before, not print a negative time of day.
  EXPECT_EQ(Timestamp::from_unix(-1).to_rfc3339(), "1969-12-31T23:59:59Z");
  EXPECT_EQ(Timestamp::min().to_rfc3339(), "0000-01-01T00:00:00Z");
  EXPECT_EQ(Timestamp::max().to_rfc3339(), "9999-12-31T23:59:59.999999999Z");
  EXPECT_EQ(parse("2024-02-29T12:00:00Z").to_rfc3339(), "2024-02-29T12:00:00Z");
}

TEST(TimestampTest, OffsetsAreConvertedToUtc) {
  EXPECT_EQ(parse("2025-03-01T10:30:00+02:00").to_rfc3339(), "2025-03-01T08:30:00Z");
  // A negative offset is behind UTC, so it is added: 00:30 plus 5:30 gives 06:00.
  EXPECT_EQ(parse("2025-03-01T00:30:00-05:30").to_rfc3339(), "2025-03-01T06:00:00Z");
  EXPECT_EQ(parse("2025-03-01T01:00:00+02:00").to_rfc3339(), "2025-02-28T23:00:00Z");
  EXPECT_EQ(parse("2025-03-01t08:30:00.5z").to_rfc3339(), "2025-03-01T08:30:00.500Z");
  EXPECT_EQ(parse("2025-03-01T08:30:00.250+00:00"), parse("2025-03-01T08:30:00.250Z"));
}

TEST(TimestampTest, OffsetWriterReadsBackTheSameInstant) {
  const Timestamp time = parse("2025-03-01T08:30:00.250Z");
  EXPECT_EQ(time.to_rfc3339_offset(), "2025-03-01T08:30:00.250+00:00");
  EXPECT_EQ(Timestamp::parse_rfc3339(time.to_rfc3339_offset()), time);
}

TEST(TimestampTest, RefusesMalformedText) {
  // The two rows with offsets at the ends of the range have valid fields, but in UTC they fall in
  // the year before 0000 and in the year 10000.
  for (const char* text : {
           "", "2025-03-01", "2025-03-01T08:30Z", "2025-03-01T08:30:00", "2025-03-01 08:30:00Z",
           "2025-13-01T08:30:00Z", "2025-00-01T08:30:00Z", "2025-02-29T08:30:00Z", "2025-04-31T08:30:00Z",
           "2025-03-00T08:30:00Z", "2025-03-01T24:00:00Z", "2025-03-01T08:60:00Z", "2025-03-01T08:30:60Z",
           "2025-03-01T08:30:00.Z", "2025-03-01T08:30:00.1234567890Z", "2025-03-01T08:30:00+2:00",
           "2025-03-01T08:30:00+0200", "2025-03-01T08:30:00+24:00", "2025-03-01T08:30:00Zjunk",
           "25-03-01T08:30:00Z", "0000-01-01T00:30:00+01:00", "9999-12-31T23:30:00-01:00", "+2025-03-01T08:30:00Z", "2025-3-01T08:30:00Z", "2025-03-01T08:30:00 Z",
       }) {
    EXPECT_FALSE(Timestamp::parse_rfc3339(text)) << text;
  }
}

TEST(TimestampTest, FloorAndSaturatingAddition) {
  const Timestamp time = parse("2025-03-01T08:30:00.750Z");
  EXPECT_EQ(time.floor_to_seconds().to_rfc3339(), "2025-03-01T08:30:00Z");
  EXPECT_EQ(time.plus_seconds(90).to_rfc3339(), "2025-03-01T08:31:30.750Z");
  EXPECT_EQ(time.plus_seconds(-86400).to_rfc3339(), "2025-02-28T08:30:00.750Z");
  // The plain sum would overflow 64 bits here, so the limit has to be noticed without adding
  // first.
  EXPECT_EQ(time.plus_seconds(INT64_MAX), Timestamp::max());
  EXPECT_EQ(time.plus_seconds(INT64_MIN), Timestamp::min());
  EXPECT_EQ(Timestamp::max().plus_seconds(1), Timestamp::max());
}

TEST(TimestampTest, DayArithmeticBeforeTheEpoch) {
  const Timestamp time = Timestamp::from_unix(-1);
  EXPECT_EQ(time.unix_days(), -1);
  // Both values round down: -1 / 86400 truncated would give day 0 and second -1, where day -1 and
  // second 86399 are wanted.
  EXPECT_EQ(time.seconds_of_day(), 86399);
  EXPECT_EQ(civil_from_days(days_from_civil(2000, 2, 29)).day, 29u);
  // Year 0 is a leap year of 366 days, so 800 days run through its 29 February, over two year ends
  // and into March of year 2.
  for (std::int64_t days = days_from_civil(0, 1, 1); days < days_from_civil(0, 1, 1) + 800; ++days) {
    const CivilDate date = civil_from_days(days);
    EXPECT_EQ(days_from_civil(date.year, date.month, date.day), days);
  }
}

TEST(DateTest, ReadsAndWritesYearMonthDay) {
  const std::optional<Date> date = Date::parse("2025-03-01");
  ASSERT_TRUE(date);
  // The extra parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(*date, (Date{2025, 3, 1}));
  EXPECT_EQ(date->to_string(), "2025-03-01");
  EXPECT_EQ(Date::from_days_since_epoch(date->days_since_epoch()), *date);
  EXPECT_EQ((Date{7, 1, 2}).to_string(), "0007-01-02");
  for (const char* text : {"2025-3-01", "2025-02-29", "2025-03-01T00:00:00Z", "2025/03/01", "", "2025-03-32"}) {
    EXPECT_FALSE(Date::parse(text)) << text;
  }
  EXPECT_TRUE(Date::parse("2024-02-29"));
}

TEST(ClockTest, ManualClockMovesOnlyWhenTold) {
  ManualClock clock(parse("2025-03-01T08:30:00Z"));
  EXPECT_EQ(clock.now().to_rfc3339(), "2025-03-01T08:30:00Z");
  clock.advance_seconds(30);
  EXPECT_EQ(clock.now().to_rfc3339(), "2025-03-01T08:30:30Z");
  clock.set(Timestamp());
  EXPECT_EQ(clock.now(), Timestamp());
}

TEST(ClockTest, SystemClockIsAfter2020) {
  SystemClock clock;
  EXPECT_GT(clock.now(), parse("2020-01-01T00:00:00Z"));
}

}  // namespace
}  // namespace tovlane
