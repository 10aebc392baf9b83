/*
 * Checks how tokens become a session and what may be shown of them. Most tests go through one
 * helper that builds a session at a fixed time, then look at the claims, the expiry or the printed
 * text. The limits of time are tested on both sides of the exact instant. The errors of reading
 * tokens are compared in full, with line and column, so a change of wording or position in the
 * JSON scanner fails here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "core/model/account_records.h"

namespace tovlane::model {
namespace {

// {"sub":"u-1","email":"Ada@Example.com","exp":1} as base64url, unpadded.
constexpr const char* kPayload = "eyJzdWIiOiJ1LTEiLCJlbWFpbCI6IkFkYUBFeGFtcGxlLmNvbSIsImV4cCI6MX0";

// A time with a fraction, so that an expiry losing its nanoseconds would be noticed.
const Timestamp kNow = Timestamp::from_unix(1'740'000'000, 250'000'000);

// The refresh token is the same throughout; only the access token and its lifetime vary.
Session session_of(std::string access_token, std::int64_t expires_in = 3600) {
  return Session::from_tokens(Tokens{std::move(access_token), "refresh", expires_in}, kNow);
}

TEST(SessionFromTokens, ReadsClaimsFromTheAccessTokensPayloadStrictly) {
  const std::string payload = kPayload;
  // The payload is 63 characters, or 378 bits, for 47 bytes, or 376 bits. The two bits left over
  // must be zero, and the row that ends the payload in "1" sets one of them. Appending "A" gives
  // 64 characters, which decode to 48 bytes: the JSON and one byte more, so there it is the JSON
  // reading that fails.
  struct Case {
    std::string token;
    std::optional<std::string> sub;
    std::optional<std::string> email;
  } cases[] = {
      {"h." + payload + ".sig", "u-1", "Ada@Example.com"},
      {"h." + payload, "u-1", "Ada@Example.com"},             // no signature piece
      {"h." + payload + "=.s", "u-1", "Ada@Example.com"},     // padding is dropped
      {"h." + payload + "==.s", "u-1", "Ada@Example.com"},
      {"h." + payload + ".s.extra", "u-1", "Ada@Example.com"},
      {"h.eyJzdWIiOiJ1LTEiLCJlbWFpbCI6bnVsbH0.s", "u-1", std::nullopt},  // "email": null
      {"no-dots-at-all", std::nullopt, std::nullopt},
      {"h..s", std::nullopt, std::nullopt},                                 // empty payload
      // {"sub":"u-0>>?","email":"e"} in the standard alphabet ("+") and in base64url.
      {"h.eyJzdWIiOiJ1LTA+Pj8iLCJlbWFpbCI6ImUifQ.s", std::nullopt, std::nullopt},
      {"h.eyJzdWIiOiJ1LTA-Pj8iLCJlbWFpbCI6ImUifQ.s", "u-0>>?", "e"},
      {"h.eyJzdWIiOiJ1LTA/Pj8iLCJlbWFpbCI6ImUifQ.s", std::nullopt, std::nullopt},
      {"h.eyJzdWIiOjcsImVtYWlsIjoiYUBiLmMifQ.s", std::nullopt, std::nullopt},  // "sub": 7
      {"h." + payload.substr(0, payload.size() - 1) + "1.s", std::nullopt, std::nullopt},  // stray bits
      {"h." + payload + "A.s", std::nullopt, std::nullopt},  // a lone sixth character
      {"h.bm90IGpzb24.s", std::nullopt, std::nullopt},       // "not json"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    const Session session = session_of(c.token);
    EXPECT_EQ(session.sub, c.sub);
    EXPECT_EQ(session.email, c.email);
    // The tokens are kept unchanged even in the rows whose claims can't be read.
    EXPECT_EQ(session.access_token, c.token);
    EXPECT_EQ(session.refresh_token, "refresh");
  }
}

// The two extremes differ: adding the largest value to now overflows 64 bits, while its negative
// does not, so that row shows the clamp to the range of Timestamp itself.
TEST(SessionFromTokens, ExpiryIsNowPlusExpiresInSaturatingAtTheEndsOfTime) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t expires_in;
    Timestamp expected;
  } cases[] = {
      {3600, Timestamp::from_unix(1'740'003'600, 250'000'000)},
      {0, kNow},
      {-5, Timestamp::from_unix(1'739'999'995, 250'000'000)},
      {kMax, Timestamp::max()},
      {-kMax, Timestamp::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expires_in);
    // The token "t" has no dot and so no claims, which do not matter here.
    EXPECT_EQ(session_of("t", c.expires_in).access_expires_at, c.expected);
  }
}

TEST(SessionTimes, RefreshFrom120sBeforeExpiryAndRequestsExpireAfter900s) {
  const Session session = session_of("t", 3600);
  const Timestamp expiry = session.access_expires_at;
  EXPECT_FALSE(session.needs_refresh(expiry.plus_seconds(-120)));
  // plus_seconds takes whole seconds, so the nanosecond is added by building the time from its
  // parts. The fraction becomes 250,000,001, still below a full second.
  EXPECT_TRUE(session.needs_refresh(Timestamp::from_unix(expiry.plus_seconds(-120).seconds(),
                                                         expiry.nanoseconds() + 1)));
  EXPECT_TRUE(session.needs_refresh(expiry.plus_seconds(5)));
  // With a lifetime of 0 the expiry is now, which is before now plus 120 s.
  EXPECT_TRUE(session_of("t", 0).needs_refresh(kNow));
  EXPECT_TRUE(session_of("t", -1).needs_refresh(kNow));

  const SignInRequest request{"ada@example.com", kNow};
  EXPECT_FALSE(request.has_expired(kNow.plus_seconds(900)));
  EXPECT_TRUE(request.has_expired(Timestamp::from_unix(kNow.seconds() + 900, kNow.nanoseconds() + 1)));
  EXPECT_TRUE(request.has_expired(kNow.plus_seconds(901)));
  EXPECT_FALSE(request.has_expired(kNow.plus_seconds(-60)));  // recorded "in the future"
}

TEST(SignInRequestIsFor, ComparesTheTrimmedLowerCasedAddress) {
  // The capital letter outside ASCII and the no-break space show that lower-casing and trimming
  // are not limited to ASCII.
  const SignInRequest request{SignInRequest::normalise_email("  \u00C9mile@Example.COM\u00A0"), kNow};
  EXPECT_EQ(request.email, "\u00E9mile@example.com");
  EXPECT_TRUE(request.is_for(std::string("\t\u00C9MILE@example.com ")));
  // Accents count: only case and outer white space are levelled.
  EXPECT_FALSE(request.is_for(std::string("emile@example.com")));
  EXPECT_FALSE(request.is_for(std::nullopt));
  // An absent address must not be taken for an empty one, even when the stored email is empty.
  EXPECT_FALSE((SignInRequest{"", kNow}.is_for(std::nullopt)));
}

TEST(TokensRead, NeedsAllThreeKeysAndSkipsTheRest) {
  // Also shows that a negative lifetime is accepted and that white space may follow the object.
  auto tokens = Tokens::read(R"({"tokenType":{"deep":[[[]]]},"accessToken":"a","refreshToken":"r","expiresIn":-3} )");
  ASSERT_TRUE(tokens.ok()) << tokens.error().message;
  EXPECT_EQ(*tokens, (Tokens{"a", "r", -3}));

  // The columns count from 1. A missing key is reported at the closing brace, column 38, as only
  // then is it known to be missing. A repeated key is reported where it starts, column 20, and a
  // wrong value at its first character, column 51 for expiresIn. The out-of-range number is one
  // more than the largest i64, and 1.0 is refused although it is whole.
  struct Case {
    const char* text;
    const char* message;
  } failures[] = {
      {R"({"accessToken":"a","refreshToken":"r"})", "missing field `expiresIn` at line 1 column 38"},
      {R"({"accessToken":"a","refreshToken":null,"expiresIn":1})", "invalid type: null, expected a string at line 1 column 35"},
      {R"({"accessToken":"a","refreshToken":"r","expiresIn":1.0})", "invalid type: floating point, expected i64 at line 1 column 51"},
      {R"({"accessToken":"a","refreshToken":"r","expiresIn":9223372036854775808})", "invalid value: integer out of range, expected i64 at line 1 column 51"},
      {R"({"accessToken":"a","accessToken":"a"})", "duplicate field `accessToken` at line 1 column 20"},
      {R"([])", "invalid type: sequence, expected struct Tokens at line 1 column 1"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    auto result = Tokens::read(c.text);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, c.message);
  }
}

TEST(AccountRecordsPrinting, NeverShowsTokensOrAddresses) {
  const Session session = session_of("h." + std::string(kPayload) + ".secret-signature");
  std::ostringstream out;
  out << session << ' ' << Tokens{"access-secret", "refresh-secret", 5} << ' '
      << SignInRequest{"ada@example.com", kNow} << ' ' << ListAccount{"u-1", "ada@example.com"} << ' '
      << Claims{"u-1", "Ada@Example.com"};
  // Adds the test library's own printing, which is what a failed comparison of sessions would put
  // in the log.
  const std::string printed = out.str() + ::testing::PrintToString(session);
  // The quote after "refresh" is needed: the bare word is part of the printed label refreshToken
  // and would be found there.
  for (const char* secret : {"secret", "Ada@", "ada@", "u-1", kPayload, "refresh\""}) {
    EXPECT_EQ(printed.find(secret), std::string::npos) << secret;
  }
  // Guards the loop above, which would also pass on empty output.
  EXPECT_NE(printed.find("<redacted>"), std::string::npos);
}

}  // namespace
}  // namespace tovlane::model
