/*
 * Pins down the status mapping, the error texts, the Retry-After reading and the exact bytes of
 * request bodies and form encoding. The tests call plain functions on values built in place, so
 * they need no server or clock and can run in any order.
 */
#include "core/sync/answer_checks.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/sync/request_bodies.h"

namespace tovlane::sync {
namespace {

TEST(AnswerChecks, StatusesBecomeTheirErrors) {
  const auto check = [](long status, std::optional<std::string> retry_after = std::nullopt) {
    return checked(https::Head{status, std::nullopt, std::move(retry_after)});
  };
  EXPECT_TRUE(check(200).ok());
  EXPECT_TRUE(check(299).ok());
  EXPECT_EQ(check(401).error(), ServerError{ServerError::Unauthorised{}});
  EXPECT_EQ(check(429, "120").error(), ServerError{ServerError::TooManyRequests{120}});
  EXPECT_EQ(check(500).error(), ServerError{ServerError::Status{500}});
  EXPECT_EQ(check(301).error(), ServerError{ServerError::Status{301}});
  EXPECT_EQ(check(500).error().message(), "the server answered 500");
  EXPECT_EQ(check(429, "7").error().message(), "the server asked Tovlane to wait 7 seconds");
  EXPECT_EQ(check(401).error().message(), "the server did not accept the sign-in");
  EXPECT_EQ(ServerError{ServerError::ResponseTooLarge{}}.message(), "the server sent an answer larger than 8 MB");
  EXPECT_EQ(network_error("Timeout was reached").message(), "the server could not be reached: Timeout was reached");
  std::ostringstream debug;
  debug << ServerError{ServerError::TooManyRequests{3}} << ' ' << network_error("x");
  EXPECT_EQ(debug.str(), "TooManyRequests(3) Network(\"x\")");
}

// The two longest numbers sit on either side of the limit: the largest 64-bit value is read as it
// stands, and one more falls back to 60. "0" stays 0, so a real zero is not confused with a
// missing value.
TEST(AnswerChecks, RetryAfterIsWholeSecondsOrSixty) {
  struct Case {
    std::optional<std::string> value;
    std::uint64_t seconds;
  } cases[] = {
      {"120", 120},        {" 120\t", 120},   {"+120", 120},         {"0", 0},
      {"18446744073709551615", UINT64_MAX},   {"18446744073709551616", 60},
      {"120.5", 60},       {"-1", 60},        {"", 60},              {"+", 60},
      {"++1", 60},         {"1 2", 60},       {"Wed, 21 Oct 2026 07:28:00 GMT", 60},
      {"12\x01", 60},      {"\xC2\xA0" "1", 60}, {std::nullopt, 60},
  };
  for (const Case& c : cases) {
    // Names the input in a failure message, since every case shares one expectation line.
    SCOPED_TRACE(c.value.value_or("(missing)"));
    EXPECT_EQ(retry_after_seconds(c.value), c.seconds);
  }
}

TEST(RequestBodies, CompactWithKeysInOrderAndFormEncodedQueries) {
  // The capitals and the trailing space come through unchanged: the body builder does not tidy the
  // address, so trimming is left to the caller.
  EXPECT_EQ(magic_link_request("Ada@Example.com "), R"({"email":"Ada@Example.com ","client":"tovlane"})");
  EXPECT_EQ(refresh_request("r\"1"), R"({"refreshToken":"r\"1"})");
  auto push = push_request({});
  ASSERT_TRUE(push.ok());
  EXPECT_EQ(*push, R"({"commands":[]})");

  EXPECT_EQ(form_encode("a b&c"), "a+b%26c");
  EXPECT_EQ(form_encode("Az09*-._~/+=%\xC3\xA9"), "Az09*-._%7E%2F%2B%3D%25%C3%A9");
  // The length is given because a plain literal would end at its leading zero byte and leave an
  // empty string to encode.
  EXPECT_EQ(form_encode(std::string("\0\n", 2)), "%00%0A");
}

}  // namespace
}  // namespace tovlane::sync
