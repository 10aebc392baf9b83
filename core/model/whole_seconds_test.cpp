/*
 * Checks that whole_seconds cuts a time down to its second, and that it leaves a time alone once
 * its count of nanoseconds no longer fits 64 bits, testing right at each limit and one nanosecond
 * past it.
 */
#include "core/model/whole_seconds.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tovlane::model {
namespace {

Timestamp parse(const char* text) { return *Timestamp::parse_rfc3339(text); }

TEST(WholeSeconds, DropsTheFractionTowardThePast) {
  EXPECT_EQ(whole_seconds(parse("2025-03-01T08:30:15.999999999Z")), parse("2025-03-01T08:30:15Z"));
  EXPECT_EQ(whole_seconds(parse("2025-03-01T08:30:15Z")), parse("2025-03-01T08:30:15Z"));
  // Half a second before 1970 goes back to -1 s, not up to 0.
  EXPECT_EQ(whole_seconds(parse("1969-12-31T23:59:59.5Z")), parse("1969-12-31T23:59:59Z"));
}

TEST(WholeSeconds, TimesBeyondSigned64BitNanosecondsAreKept) {
  // 2262-04-11T23:47:16.854775807Z is the last instant that fits.
  const Timestamp last = Timestamp::from_unix(9223372036, 854775807);
  EXPECT_EQ(whole_seconds(last), Timestamp::from_unix(9223372036));
  const Timestamp past_last = Timestamp::from_unix(9223372036, 854775808);
  EXPECT_EQ(whole_seconds(past_last), past_last);
  const Timestamp far = parse("9999-12-31T23:59:59.5Z");
  EXPECT_EQ(whole_seconds(far), far);

  // 1677-09-21T00:12:43.145224192Z is the first.
  const Timestamp first = Timestamp::from_unix(-9223372037, 145224192);
  // The -9223372037 s alone are below the range, but with the fraction the instant is exactly
  // -2^63 ns, so it is still cut.
  EXPECT_EQ(whole_seconds(first), Timestamp::from_unix(-9223372037));
  const Timestamp before_first = Timestamp::from_unix(-9223372037, 145224191);
  EXPECT_EQ(whole_seconds(before_first), before_first);
}

}  // namespace
}  // namespace tovlane::model
