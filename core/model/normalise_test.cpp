/*
 * Tests the text rules at their edges: exactly at the limit, just over it, blank, and with white
 * space around or inside. The four trimmed fields run through one table of rules, while
 * descriptions and colours have tests of their own because they are not trimmed.
 */
#include "core/model/normalise.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tovlane::model {
namespace {

// U+1F600, outside the Basic Multilingual Plane: two UTF-16 units.
const std::string kAstral = "\xF0\x9F\x98\x80";

// Repeats a whole string, not a char, so that multi-byte characters such as kAstral can be
// repeated too.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct TrimmedRule {
  const char* name;
  std::function<Expected<std::string, Error>(std::string_view)> normalise;
  // In UTF-16 units, written out in the table and not taken from limits.h, so a changed constant
  // shows up as a failure.
  std::size_t limit;
  Error::Kind error;
};

const std::vector<TrimmedRule>& trimmed_rules() {
  // Built on the first call and shared by the tests after that.
  static const std::vector<TrimmedRule> rules = {
      {"title", normalise_title, 200, Error::Kind::InvalidTitle},
      {"note", normalise_note, 2000, Error::Kind::InvalidNote},
      {"action", normalise_action, 200, Error::Kind::InvalidAction},
      {"context name", normalise_context_name, 40, Error::Kind::InvalidContextName},
  };
  return rules;
}

TEST(NormaliseTrimmed, LimitsCountUtf16UnitsSoAstralCharactersCountTwo) {
  for (const TrimmedRule& rule : trimmed_rules()) {
    SCOPED_TRACE(rule.name);
    // For a title this is 100 characters, which are 200 units but 400 bytes. Counting bytes would
    // refuse it.
    const std::string fits = repeat(kAstral, rule.limit / 2);
    const auto accepted = rule.normalise(fits);
    ASSERT_TRUE(accepted.ok());
    EXPECT_EQ(*accepted, fits);

    // 101 characters make 202 units. Counting code points would accept this.
    const auto refused = rule.normalise(fits + kAstral);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), rule.error);

    EXPECT_TRUE(rule.normalise(repeat("a", rule.limit)).ok());
    EXPECT_FALSE(rule.normalise(repeat("a", rule.limit + 1)).ok());
    // One BMP character over the limit after an astral one: 2 + limit - 1 units.
    EXPECT_FALSE(rule.normalise(kAstral + repeat("a", rule.limit - 1)).ok());
  }
}

TEST(NormaliseTrimmed, TrimsUnicodeWhiteSpaceAtBothEndsBeforeCounting) {
  const std::string nel = "\xC2\x85";         // U+0085
  const std::string nbsp = "\xC2\xA0";        // U+00A0
  const std::string ideographic = "\xE3\x80\x80";  // U+3000
  for (const TrimmedRule& rule : trimmed_rules()) {
    SCOPED_TRACE(rule.name);
    const std::string core = repeat("b", rule.limit);
    // Four white space characters in front and two behind add 6 units, so this passes only if
    // trimming comes before counting.
    const auto trimmed = rule.normalise(nel + nbsp + " \t" + core + "\n" + ideographic);
    ASSERT_TRUE(trimmed.ok());
    EXPECT_EQ(*trimmed, core);

    const auto inside = rule.normalise(" a" + nbsp + "b ");
    ASSERT_TRUE(inside.ok());
    EXPECT_EQ(*inside, "a" + nbsp + "b");  // white space inside is kept
  }
}

TEST(NormaliseTrimmed, EmptyOrBlankTextIsRefused) {
  for (const TrimmedRule& rule : trimmed_rules()) {
    SCOPED_TRACE(rule.name);
    // The last one mixes U+3000 and U+0085 with a carriage return and line feed, so blank means
    // more than ASCII spaces.
    for (const char* blank : {"", "   ", "\xE3\x80\x80\xC2\x85\r\n"}) {
      const auto refused = rule.normalise(blank);
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error().kind(), rule.error);
    }
  }
}

TEST(NormaliseDescription, BlankOrAbsentGivesAbsent) {
  for (const std::optional<std::string>& blank :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>(" \n\xE3\x80\x80")}) {
    const auto result = normalise_description(blank);
    ASSERT_TRUE(result.ok());
    // Two layers: the call succeeded, and the optional inside it is empty.
    EXPECT_FALSE(result->has_value());
  }
}

TEST(NormaliseDescription, KeepsSurroundingSpaceAndCountsIt) {
  const auto kept = normalise_description("  two litres \n");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, std::optional<std::string>("  two litres \n"));

  // Both are exactly 20000 units, the second as 10000 pairs.
  EXPECT_TRUE(normalise_description(repeat("x", 20000)).ok());
  EXPECT_TRUE(normalise_description(repeat(kAstral, 10000)).ok());
  // These take 20001, 20002 and 20001 units. The first two would fit if trimmed, which shows that
  // outer spaces count.
  for (const std::string& too_long :
       {repeat("x", 20000) + " ", " " + repeat("x", 19999) + "  ", repeat(kAstral, 10000) + "x"}) {
    const auto refused = normalise_description(too_long);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), Error::Kind::DescriptionTooLong);
  }
}

TEST(ValidateColour, AcceptsExactlyThePaletteNames) {
  for (const char* name : {"orange", "sky", "emerald", "violet", "rose", "amber", "slate"}) {
    const auto accepted = validate_colour(name);
    ASSERT_TRUE(accepted.ok()) << name;
    EXPECT_EQ(*accepted, name);
  }
  // Covers wrong case, outer white space, empty text and a colour outside the palette.
  for (const char* name : {"Orange", " sky", "rose ", "", "red", "SLATE", "emerald\n"}) {
    const auto refused = validate_colour(name);
    ASSERT_FALSE(refused.ok()) << name;
    EXPECT_EQ(refused.error().kind(), Error::Kind::InvalidColour);
  }
}

}  // namespace
}  // namespace tovlane::model
