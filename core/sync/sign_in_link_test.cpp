// The sign-in link texts: which texts are links, and the code each carries.
#include "core/sync/sign_in_link.h"

#include <gtest/gtest.h>

#include <string>

namespace tovlane {
namespace {

// Only the start counts: extra letters after "callback" pass, while one letter short, another case
// or a leading space fails. Unlike code_from, nothing is trimmed.
TEST(IsSignInLink, AcceptsOnlyTheExactCallbackPrefix) {
  EXPECT_TRUE(is_sign_in_link("tovlane://auth/callback?token=x"));
  EXPECT_TRUE(is_sign_in_link("tovlane://auth/callback"));
  EXPECT_TRUE(is_sign_in_link("tovlane://auth/callbackfoo"));
  EXPECT_FALSE(is_sign_in_link("tovlane://auth/callbac"));
  EXPECT_FALSE(is_sign_in_link("tovlane://auth/other?token=x"));
  EXPECT_FALSE(is_sign_in_link("TOVLANE://auth/callback?token=x"));
  EXPECT_FALSE(is_sign_in_link(" tovlane://auth/callback?token=x"));
  EXPECT_FALSE(is_sign_in_link("https://example.com/?token=abc"));
}

TEST(CodeFrom, TakesTheFirstTokenValueOrTheWholeTrimmedText) {
  // "token=" is found anywhere, even inside "mytoken=", but only in lower case. An empty value
  // gives an empty code, whereas a text without the key comes back whole. Only "&" ends a code, so
  // "#frag" stays part of it.
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"tovlane://auth/callback?token=abc&next=1", "abc"},
      {" abc ", "abc"},
      {"\u2003abc\n", "abc"},  // Unicode white space
      {"x?token=a&token=b", "a"},
      {"token=a%2Bb", "a%2Bb"},  // not decoded
      {"x?mytoken=abc", "abc"},
      {"tovlane://auth/callback?token=abc#frag", "abc#frag"},
      {"tovlane://auth/callback?code=1", "tovlane://auth/callback?code=1"},
      {"tovlane://auth/callback?token=", ""},
      {"tovlane://auth/callback?token=&x=1", ""},
      {"   ", ""},
      {"?TOKEN=abc", "?TOKEN=abc"},
  };
  for (const auto& c : cases) {
    // The std::string makes this a comparison of contents, and a failure prints the input text.
    EXPECT_EQ(std::string(code_from(c.text)), c.code) << c.text;
  }
}

}  // namespace
}  // namespace tovlane
