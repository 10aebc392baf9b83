/*
 * Checks the parser against lists of good and bad texts, then the ordering against one ascending
 * list. The comparisons build their operands through a helper that also fails the test when its
 * text does not parse, so a mistyped version cannot pass unnoticed.
 */
#include "core/base/semantic_version.h"

#include <gtest/gtest.h>

namespace tovlane {
namespace {

// If the text is refused, the result is still 0.0.0, because the parser writes only on success.
SemanticVersion version(const char* text) {
  SemanticVersion out;
  EXPECT_TRUE(parse_semantic_version(text, out)) << text;
  return out;
}

TEST(SemanticVersion, ReadsOnlyWellFormedVersions) {
  SemanticVersion version;
  // "0a" and "01a" may start with a zero because they hold a letter, and "001" because it is build
  // metadata.
  for (const char* good : {"0.1.5", "1.2.3-beta.1", "1.2.3+build.5", "10.20.30-rc.1+x", "1.0.0-0", "1.0.0-0a.01a",
                           "1.0.0-rc.0+001"})
    EXPECT_TRUE(parse_semantic_version(good, version)) << good;
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", "v1.2.3", "1.0.0-01",
                          "1.0.0-rc.007", "1.0.0-00+b", "1.2.3+", "1.2.3+a..b", "1.2.3-a.", "1.2.3-.a"})
    EXPECT_FALSE(parse_semantic_version(bad, version)) << bad;
}

TEST(SemanticVersion, FollowsSemanticVersionPrecedence) {
  // Each one newer than the one before.
  const char* ascending[] = {"0.1.4",         "0.1.5",        "0.1.6",          "0.1.10",      "0.2.0",
                             "1.0.0-alpha",   "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                             "1.0.0-beta.11", "1.0.0-rc.1",   "1.0.0",          "1.10.0",      "10.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    // Both directions are checked, so a comparison that ignored the order of its arguments would
    // fail.
    EXPECT_LT(compare_versions(version(ascending[i]), version(ascending[i + 1])), 0) << ascending[i];
    EXPECT_GT(compare_versions(version(ascending[i + 1]), version(ascending[i])), 0) << ascending[i + 1];
  }
}

TEST(SemanticVersion, BuildMetadataDoesNotCount) {
  EXPECT_EQ(compare_versions(version("0.1.6+linux"), version("0.1.6")), 0);
  EXPECT_EQ(compare_versions(version("0.1.6-rc.1+a"), version("0.1.6-rc.1+b")), 0);
  // These digits are too large for 64 bits, so they must be ranked without being converted to an
  // integer.
  EXPECT_LT(compare_versions(version("1.0.0-99999999999999999999"), version("1.0.0-a")), 0);
  EXPECT_LT(compare_versions(version("1.0.0-9"), version("1.0.0-99999999999999999999")), 0);
}

}  // namespace
}  // namespace tovlane
