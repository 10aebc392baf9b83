/*
 * Exercises time parsing, validation and the JSON forms of schedule windows through the public
 * functions. The table tests run many small inputs and print the offending text on failure.
 * Validation cases go through validate, while the JSON cases show that reading and writing accept
 * windows validate would refuse. The error cases compare whole messages, positions included, so a
 * change in the reader's wording or column counting shows up here.
 */
#include "core/model/schedule_window.h"

#include <gtest/gtest.h>

namespace tovlane::schedule {
namespace {

Window window(std::vector<std::uint8_t> days, std::string start, std::string end) {
  return Window{std::move(days), std::move(start), std::move(end)};
}

TEST(ParseMinutesTest, ExactHourColonMinute) {
  EXPECT_EQ(parse_minutes("00:00"), 0u);
  EXPECT_EQ(parse_minutes("23:59"), 1439u);
  EXPECT_EQ(parse_minutes("24:00"), 1440u);
  EXPECT_EQ(parse_minutes("09:05"), 545u);
  // Several of these have the right length and fail on a character alone: "-1:00", "+9:00" and
  // "12:3 " each have two characters on both sides of the colon. "0900", "09;00" and the empty
  // text have no colon at all.
  for (const char* text : {"24:01", "25:00", "12:60", "9:00", "09:5", "09:000", "0900", "", "ab:cd", "-1:00",
                           "09:0x", "09;00", "+9:00", "12:3 "}) {
    EXPECT_FALSE(parse_minutes(text)) << text;
  }
}

TEST(ValidateTest, Table) {
  struct Case {
    Window input;
    bool valid;
  } cases[] = {
      {window({1, 2, 3, 4, 5}, "09:00", "17:30"), true},
      {window({7}, "22:00", "06:00"), true},   // overnight
      {window({1}, "00:00", "24:00"), true},   // the whole day
      {window({1}, "23:00", "24:00"), true},   // 24:00 as an end
      {window({1}, "24:00", "06:00"), false},  // 24:00 as a start
      {window({1}, "09:00", "09:00"), false},  // equal start and end
      {window({}, "09:00", "10:00"), false},
      {window({0}, "09:00", "10:00"), false},
      {window({8}, "09:00", "10:00"), false},
      {window({1, 8}, "09:00", "10:00"), false},
      {window({1}, "7:00", "10:00"), false},
      {window({1}, "07:00", "10:0"), false},
  };
  for (const Case& c : cases) {
    auto result = validate({c.input});
    EXPECT_EQ(result.ok(), c.valid) << serialize(c.input);
    // The error is read only after a failure, since a valid result holds none.
    if (!result.ok()) {
      EXPECT_EQ(result.error().kind(), model::Error::Kind::InvalidSchedule);
    }
  }
}

TEST(ValidateTest, SortsAndDeduplicatesDaysAndKeepsTimesAsEntered) {
  // Days 5, 1, 3, 1 sort to 1, 1, 3, 5 and reduce to 1, 3, 5. The second window starts later than
  // it ends and must come back unchanged, in second place.
  auto result = validate({window({5, 1, 3, 1}, "09:00", "24:00"), window({2}, "23:00", "01:00")});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value()[0], window({1, 3, 5}, "09:00", "24:00"));
  EXPECT_EQ(result.value()[1], window({2}, "23:00", "01:00"));
  EXPECT_TRUE(validate({}).ok());
}

TEST(ValidateTest, AtMostFourteenWindows) {
  // The windows are identical on purpose: validate does not compare windows with each other, so
  // the count alone decides between 14 and 15.
  std::vector<Window> windows(14, window({1}, "09:00", "10:00"));
  EXPECT_TRUE(validate(windows).ok());
  windows.push_back(window({1}, "09:00", "10:00"));
  EXPECT_FALSE(validate(windows).ok());
}

TEST(WindowTest, DerivedMinutes) {
  EXPECT_TRUE(window({1}, "22:00", "06:00").overnight());
  // 0 is not greater than 1440, so the whole day does not count as overnight. Reading "24:00" as 0
  // would give the same answer here, but equal times would then fail validation.
  EXPECT_FALSE(window({1}, "00:00", "24:00").overnight());
  // "7:00" lacks a digit and gives 0, not 420. Both ends become 0, and 0 > 0 is false, so
  // unparsable times do not look overnight.
  const Window broken = window({9}, "7:00", "x");
  EXPECT_EQ(broken.start_minutes(), 0u);
  EXPECT_EQ(broken.end_minutes(), 0u);
  EXPECT_FALSE(broken.overnight());
}

TEST(WindowJsonTest, WritesAndReadsBothForms) {
  const Window weekdays = window({1, 2, 3, 4, 5}, "09:00", "17:30");
  EXPECT_EQ(serialize(weekdays), R"({"days":[1,2,3,4,5],"start":"09:00","end":"17:30"})");
  // The second window has no days and times that do not parse, yet it is written as it stands.
  EXPECT_EQ(serialize(std::vector<Window>{weekdays, window({}, "a", "b")}),
            R"([{"days":[1,2,3,4,5],"start":"09:00","end":"17:30"},{"days":[],"start":"a","end":"b"}])");
  EXPECT_EQ(json::decode(serialize(weekdays), read_window).value(), weekdays);
  EXPECT_EQ(json::decode(R"([[1,2,3,4,5],"09:00","17:30"])", read_window).value(), weekdays);
  // Object keys may come in any order, and the unknown key `x` is skipped without an error.
  EXPECT_EQ(json::decode(R"({"end":"17:30","x":1,"days":[1,2,3,4,5],"start":"09:00"})", read_window).value(),
            weekdays);
}

TEST(WindowJsonTest, ReadsStoredContentWithoutValidating) {
  auto stored = json::decode(R"([{"days":[9],"start":"7:00","end":"07:00"}])", read_windows);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value()[0], window({9}, "7:00", "07:00"));
}

// A missing field or a wrong element count is reported at the closing brace or bracket, as in
// column 28 of the first case. The other errors point at the start of the offending key or value:
// column 43 is the opening quote of the second `days`. 256 and -1 lie just outside the range of a
// u8.
TEST(WindowJsonTest, ReadErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"days":[1],"start":"09:00"})", "missing field `end` at line 1 column 28"},
      {R"({"days":[1],"start":"09:00","end":"10:00","days":[2]})", "duplicate field `days` at line 1 column 43"},
      {R"({"days":[256],"start":"09:00","end":"10:00"})",
       "invalid value: integer out of range, expected u8 at line 1 column 10"},
      {R"({"days":[-1],"start":"09:00","end":"10:00"})",
       "invalid value: integer out of range, expected u8 at line 1 column 10"},
      {R"({"days":[1],"start":900,"end":"10:00"})", "invalid type: integer, expected a string at line 1 column 21"},
      {R"([[1],"09:00"])", "invalid length 2, expected 3 elements at line 1 column 13"},
      {R"([[1],"09:00","10:00",null])", "invalid length 4, expected 3 elements at line 1 column 26"},
  };
  for (const Case& c : cases) {
    auto result = json::decode(c.text, read_window);
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace tovlane::schedule
