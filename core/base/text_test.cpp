/*
 * Feeds the text helpers characters of one to four UTF-8 bytes, since their limits count UTF-16
 * units while their positions count bytes. Malformed input is included, to pin down that it is
 * rejected by validation and kept by trimming.
 */
#include "core/base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tovlane {
namespace {

const std::string kAstral = "\xF0\x9F\x98\x80";  // U+1F600, a surrogate pair in UTF-16

TEST(TextTest, Utf16LengthCountsAstralCharactersTwice) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += kAstral;
  EXPECT_EQ(utf16_length(hundred), 200u);
  EXPECT_EQ(utf16_length(""), 0u);
  EXPECT_EQ(utf16_length("abc"), 3u);
  // Two and three bytes long, yet one unit each.
  EXPECT_EQ(utf16_length("\xC3\xA9\xE2\x82\xAC"), 2u);  // é€
}

TEST(TextTest, TrimsEveryWhiteSpaceCodePoint) {
  const std::string spaces[] = {"\t", "\n", "\x0B", "\x0C", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
                                "\xE2\x80\x80", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                                "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (const std::string& space : spaces) {
    // Two spaces at the end make the backward loop run more than once, and the one inside "a b"
    // must survive.
    EXPECT_EQ(trim_white_space(space + "a b" + space + space), "a b") << utf16_length(space);
  }
  // With nothing but blanks the forward pass reaches the end, leaving the backward pass nothing to
  // do.
  EXPECT_EQ(trim_white_space(" \xC2\xA0\xE3\x80\x80 "), "");
}

TEST(TextTest, KeepsCharactersThatOnlyLookBlank) {
  // U+200B ZERO WIDTH SPACE and U+FEFF are not White_Space.
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");
  EXPECT_EQ(trim_white_space("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
  // A malformed tail is not trimmed away.
  EXPECT_EQ(trim_white_space("a \x80"), "a \x80");
}

TEST(TextTest, ValidatesUtf8) {
  EXPECT_TRUE(is_valid_utf8("plain \xC3\xA9 " + kAstral));
  for (const char* bad : {"\x80", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3",
                          "\xF0\x9F\x98", "\xFF"}) {
    // Each case is a whole string, so a sequence cut short by the end of the text is covered too.
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
}

TEST(TextTest, PrefixNeverSplitsASurrogatePair) {
  std::string text(198, 'a');
  text += kAstral;  // units 199 and 200
  text += "b";
  // The pair would bring the count from 198 to 200, so a limit of 199 drops all four of its bytes.
  EXPECT_EQ(prefix_within_utf16(text, 199), std::string(198, 'a'));
  EXPECT_EQ(prefix_within_utf16(text, 200), std::string(198, 'a') + kAstral);
  EXPECT_EQ(prefix_within_utf16("abc", 10), "abc");
  EXPECT_EQ(prefix_within_utf16("\xC3\xA9\xC3\xA9", 1), "\xC3\xA9");
}

}  // namespace
}  // namespace tovlane
