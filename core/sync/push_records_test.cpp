/*
 * Checks read_push_response from outside, on whole JSON texts. One test covers answers that must
 * be read, the other the exact message and column of each fault.
 */
#include "core/sync/push_records.h"

#include <gtest/gtest.h>

#include <string>

namespace tovlane::sync {
namespace {

// The columns expected below count this id's 36 characters.
constexpr const char* kId = "3f1c2a4e-8b7d-4c6f-9a1e-2b3c4d5e6f70";

// Puts 12 characters before `inner`, so the first result starts at column 13.
std::string results(const std::string& inner) { return R"({"results":[)" + inner + "]}"; }

TEST(PushResponseRead, ResultsAsTheServerListsThem) {
  // Covers what the reader must tolerate: a null reason, an unknown key with nested arrays, an
  // outcome written as an object with a null payload, a missing version, and line ends after the
  // document. Both results share one id, and both must be kept.
  const std::string text = results(std::string(R"({"commandId":")") + kId +
                                   R"(","outcome":"applied","version":12,"reason":null,"x":[[{}]]},)" +
                                   R"({"commandId":")" + kId + R"(","outcome":{"rejected":null},"reason":"gone"})") +
                           "\r\n\n";
  auto response = read_push_response(text);
  ASSERT_TRUE(response.ok()) << response.error().message;
  ASSERT_EQ(response->results.size(), 2u);
  EXPECT_EQ(response->results[0], (PushResult{*Uuid::parse(kId), Outcome::Applied, 12, std::nullopt}));
  EXPECT_EQ(response->results[1], (PushResult{*Uuid::parse(kId), Outcome::Rejected, std::nullopt, "gone"}));

  auto empty = read_push_response(R"({"results":[]})");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->results.empty());
}

TEST(PushResponseRead, FaultsNameWhatWasExpected) {
  const std::string id = kId;
  // A bad value is reported where it starts, a missing field at the closing brace. For the first
  // case, 12 characters of envelope, 14 up to the id, 36 of id and its closing quote make 63, so
  // the brace is at column 64. Input that ends early is reported one past its last character.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {results(R"({"commandId":")" + id + R"("})"), "missing field `outcome` at line 1 column 64"},
      {results(R"({"commandId":")" + id + R"(","outcome":"Applied"})"), "unknown variant, expected `applied` or `rejected` at line 1 column 75"},
      {results(R"({"commandId":null,"outcome":"applied"})"), "invalid type: null, expected a formatted UUID string at line 1 column 26"},
      {results(R"({"commandId":"not-a-uuid","outcome":"applied"})"), "invalid value: string, expected a UUID at line 1 column 26"},
      {results(R"({"commandId":")" + id + R"(","outcome":"applied","version":1.5})"), "invalid type: floating point, expected i64 at line 1 column 95"},
      {R"({"results":[]} x)", "trailing characters at line 1 column 16"},
      {R"({"results":[],"results":[]})", "duplicate field `results` at line 1 column 15"},
      {R"({})", "missing field `results` at line 1 column 2"},
      {R"({"results":[1]})", "invalid type: integer, expected struct PushResult at line 1 column 13"},
      {R"(null)", "invalid type: null, expected struct PushResponse at line 1 column 1"},
      {R"({"results":[)", "EOF while parsing a value at line 1 column 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto response = read_push_response(c.text);
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error().message, c.message);
  }
}

}  // namespace
}  // namespace tovlane::sync
