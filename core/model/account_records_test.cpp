/*
 * Checks the stored form of the account records: the exact text written, the values read back from
 * it, and the documents that must be refused. The writing tests compare whole strings, so a change
 * of key order or time format shows up here. The refusals run as one parameterised test over a
 * table of session documents, with a control that reads a valid one. The smaller records get only
 * a short check of their required keys.
 */
#include "core/model/account_records.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/testing/case_names.h"

namespace tovlane::model {
namespace {

// Dereferences without a check, so pass only texts that parse.
Timestamp at(const char* text) { return *Timestamp::parse_rfc3339(text); }

// Every field is set, and the quarter second shows that fractions are written.
Session full_session() {
  return Session{"user-1", "ada@example.com", "acc-1", at("2025-03-01T08:30:00.250Z"), "ref-1"};
}

TEST(AccountRecords, WriteCompactObjectsInDeclarationOrderWithNulls) {
  EXPECT_EQ(Session::serialize(full_session()),
            "{\"sub\":\"user-1\",\"email\":\"ada@example.com\",\"accessToken\":\"acc-1\","
            "\"accessExpiresAt\":\"2025-03-01T08:30:00.250Z\",\"refreshToken\":\"ref-1\"}");
  EXPECT_EQ(Session::serialize(Session{std::nullopt, std::nullopt, "a", at("2025-03-01T08:30:00Z"), "r"}),
            "{\"sub\":null,\"email\":null,\"accessToken\":\"a\","
            "\"accessExpiresAt\":\"2025-03-01T08:30:00Z\",\"refreshToken\":\"r\"}");
  // The offset is folded into UTC on writing: 10:30 at +02:00 becomes 08:30Z.
  EXPECT_EQ(SignInRequest::serialize(SignInRequest{"ada@example.com", at("2025-03-01T10:30:00+02:00")}),
            "{\"email\":\"ada@example.com\",\"requestedAt\":\"2025-03-01T08:30:00Z\"}");
  EXPECT_EQ(ListAccount::serialize(ListAccount{"user-1", std::nullopt}),
            "{\"sub\":\"user-1\",\"email\":null}");
}

TEST(AccountRecords, ReadBackWhatTheyWriteToTheNanosecond) {
  // One nanosecond past the second is the smallest fraction there is, so any rounding in the text
  // would break the equality below.
  const Session session{"u", std::nullopt, "a", Timestamp::from_unix(1740817800, 1), "r"};
  auto read = Session::deserialize(Session::serialize(session));
  ASSERT_TRUE(read.ok()) << read.error().message;
  // Compared with a filled optional, so a result that reads as no record fails too.
  EXPECT_EQ(*read, std::optional<Session>(session));

  const SignInRequest request{"ada@example.com", at("2025-03-01T08:30:00.250Z")};
  auto read_request = SignInRequest::deserialize(SignInRequest::serialize(request));
  ASSERT_TRUE(read_request.ok()) << read_request.error().message;
  EXPECT_EQ(*read_request, std::optional<SignInRequest>(request));

  const ListAccount account{"user-1", "ada@example.com"};
  auto read_account = ListAccount::deserialize(ListAccount::serialize(account));
  ASSERT_TRUE(read_account.ok()) << read_account.error().message;
  EXPECT_EQ(*read_account, std::optional<ListAccount>(account));
}

TEST(AccountRecords, NullWithWhiteSpaceAroundItIsNoRecord) {
  for (const char* text : {"null", " null\n", "\tnull "}) {
    SCOPED_TRACE(text);
    auto session = Session::deserialize(text);
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(*session, std::nullopt);
    auto account = ListAccount::deserialize(text);
    ASSERT_TRUE(account.ok());
    EXPECT_EQ(*account, std::nullopt);
    auto request = SignInRequest::deserialize(text);
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(*request, std::nullopt);
  }
}

TEST(AccountRecords, ReadKeysInAnyOrderSkippingUnknownOnes) {
  // Covers both forms of absence at once: "sub" is left out and "email" is null. The unknown key
  // holds nested values, which have to be skipped as a whole.
  auto session = Session::deserialize(
      " {\"refreshToken\":\"r\",\"extra\":{\"nested\":[1,{\"x\":null}]},\"accessToken\":\"a\","
      "\"accessExpiresAt\":\"2025-03-01T10:30:00+02:00\",\"email\":null} ");
  ASSERT_TRUE(session.ok()) << session.error().message;
  ASSERT_TRUE(session->has_value());
  EXPECT_EQ(**session, (Session{std::nullopt, std::nullopt, "a", at("2025-03-01T08:30:00Z"), "r"}));

  auto account = ListAccount::deserialize("{\"email\":\"e\",\"sub\":\"s\",\"plan\":\"pro\"}");
  ASSERT_TRUE(account.ok()) << account.error().message;
  EXPECT_EQ(*account, std::optional<ListAccount>(ListAccount{"s", "e"}));
}

// One refused document, with the beginning of the error it must give.
struct Refused {
  const char* why;
  const char* text;
  const char* message_start;
};

// Found by the test library through the argument's namespace; a failing case then prints its
// reason instead of raw bytes.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.why; }

class SessionRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(SessionRefuses, WithAJsonError) {
  auto read = Session::deserialize(GetParam().text);
  ASSERT_FALSE(read.ok());
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // check. An empty message_start matches any message; the empty text case therefore checks only
  // that reading fails.
  EXPECT_EQ(read.error().message.rfind(GetParam().message_start, 0), 0u) << read.error().message;
}

constexpr const char* kValid =
    "{\"accessToken\":\"a\",\"accessExpiresAt\":\"2025-03-01T08:30:00Z\",\"refreshToken\":\"r\"}";

// The test names are made from the reasons, and the test library needs them unique, so no two
// cases may share one. Apart from the last three, the object cases each differ from a readable
// session in one respect, so that the expected message can come only from that.
INSTANTIATE_TEST_SUITE_P(
    AccountRecords, SessionRefuses,
    ::testing::Values(
        Refused{"trailing garbage", "{\"accessToken\":\"a\",\"accessExpiresAt\":\"2025-03-01T08:30:00Z\","
                                    "\"refreshToken\":\"r\"} x",
                "trailing characters"},
        Refused{"garbage after null", "null x", "trailing characters"},
        Refused{"missing required key", "{\"accessToken\":\"a\",\"refreshToken\":\"r\"}",
                "missing field `accessExpiresAt`"},
        Refused{"null required key",
                "{\"accessToken\":\"a\",\"accessExpiresAt\":\"2025-03-01T08:30:00Z\",\"refreshToken\":null}",
                "invalid type"},
        Refused{"duplicate key",
                "{\"sub\":\"a\",\"sub\":\"b\",\"accessToken\":\"a\",\"accessExpiresAt\":\"2025-03-01T08:30:00Z\","
                "\"refreshToken\":\"r\"}",
                "duplicate field `sub`"},
        Refused{"array form", "[null,null,\"a\",\"2025-03-01T08:30:00Z\",\"r\"]", "invalid type"},
        Refused{"not a time",
                "{\"accessToken\":\"a\",\"accessExpiresAt\":\"soon\",\"refreshToken\":\"r\"}", "invalid"},
        Refused{"a number", "5", "invalid type"},
        Refused{"empty text", "", ""}),
    tovlane::testing::NamedBy<&Refused::why>());

TEST(AccountRecords, TheValidFixtureOfTheRefusalsReads) {
  // Control: the refused documents share these keys and values.
  auto read = Session::deserialize(kValid);
  // Without this control, a misspelt key in the shared text could make the refusals pass for the
  // wrong reason.
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_TRUE(read->has_value());
}

TEST(AccountRecords, RequiredKeysOfTheSmallRecords) {
  // The first two documents lack a usable "sub", once missing and once null; the next two each
  // leave out one of the request's keys.
  EXPECT_FALSE(ListAccount::deserialize("{\"email\":\"e\"}").ok());
  EXPECT_FALSE(ListAccount::deserialize("{\"sub\":null}").ok());
  EXPECT_FALSE(SignInRequest::deserialize("{\"email\":\"e\"}").ok());
  EXPECT_FALSE(SignInRequest::deserialize("{\"requestedAt\":\"2025-03-01T08:30:00Z\"}").ok());
  // Both keys are present and valid here; the stray bracket after the object is what fails.
  EXPECT_FALSE(SignInRequest::deserialize("{\"email\":\"e\",\"requestedAt\":\"2025-03-01T08:30:00Z\"}]").ok());
}

}  // namespace
}  // namespace tovlane::model
