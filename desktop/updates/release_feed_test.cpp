#include "desktop/updates/release_feed.h"

#include <gtest/gtest.h>

namespace tovlane::desktop::updates {
namespace {

// "c2lnbmF0dXJl" is Base64 of "signature".
TEST(ReleaseFeed, ReadsThisPlatformsEntrySkippingUnknownKeys) {
  auto release = read_feed(R"({"notes": {"any": [1, 2]}, "version": "0.1.6", "pub_date": null,
      "platforms": {"darwin-aarch64": {"url": 5}, "linux-x86_64": {"signature": "c2lnbmF0dXJl",
      "url": "https://example.test/tovlane-0.1.6", "size": 10}}})");
  ASSERT_TRUE(release.ok()) << release.error();
  EXPECT_EQ(release->version_text, "0.1.6");
  EXPECT_EQ(release->version.patch, 6u);
  EXPECT_EQ(release->url, "https://example.test/tovlane-0.1.6");
  EXPECT_EQ(release->signature, "signature");
}

TEST(ReleaseFeed, RefusesMalformedFeeds) {
  const std::string entry = R"("linux-x86_64": {"url": "https://e.test/t", "signature": "c2lnbmF0dXJl"})";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {R"({"version": "0.1.6", "version": "0.1.7", "platforms": {)" + entry + "}}",
       "the feed is unreadable: duplicate field `version` at line 1 column 22"},
      {R"({"version": "0.1.6", "platforms": {)" + entry + "," + entry + "}}",
       "the feed is unreadable: duplicate field `linux-x86_64` at line 1 column 109"},
      {R"({"version": "0.1.6", "platforms": {"darwin-x86_64": {}}})",
       "the feed is unreadable: missing field `linux-x86_64` at line 1 column 55"},
      {R"({"platforms": {)" + entry + "}}", "the feed is unreadable: missing field `version` at line 1 column 89"},
      {R"({"version": 6, "platforms": {)" + entry + "}}",
       "the feed is unreadable: invalid type: integer, expected a string at line 1 column 13"},
      {R"(["0.1.6", {)" + entry + "}]", "the feed is unreadable: invalid type: sequence, expected a map at line 1 column 1"},
      {R"({"version": "0.1.6", "platforms": {)" + entry + "}} x",
       "the feed is unreadable: trailing characters at line 1 column 111"},
      {R"({"version": "v0.1.6", "platforms": {)" + entry + "}}", "the feed's version is not a semantic version"},
      {R"({"version": "0.1.6", "platforms": {"linux-x86_64": {"url": "https://e.test/t", "signature": "!!"}}})",
       "the feed's signature is not Base64"},
  };
  for (const Case& c : cases) {
    auto release = read_feed(c.text);
    ASSERT_FALSE(release.ok()) << c.text;
    EXPECT_EQ(release.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace tovlane::desktop::updates
