/*
 * Checks read_feed() on feeds written out as text: one that must read despite unknown keys and
 * foreign platforms, and a table that must fail with an exact message. entry() builds the platform
 * members, so the same cases hold on whichever architecture the tests are built for.
 */
#include "desktop/updates/release_feed.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

namespace tovlane::desktop::updates {
namespace {

const std::string kKey(kPlatform);

// The JSON member `"KEY": {"url": …, "signature": …}`; "c2lnbmF0dXJl" is
// Base64 of "signature".
std::string entry(const std::string& key, const std::string& url = "https://e.test/t",
                  const std::string& signature = "c2lnbmF0dXJl") {
  return R"(")" + key + R"(": {"url": ")" + url + R"(", "signature": ")" + signature + R"("})";
}

TEST(ReleaseFeed, TheKeyNamesTheArchitectureThisBuildRunsOn) {
  utsname machine{};
  ASSERT_EQ(uname(&machine), 0);
  EXPECT_EQ(kKey, std::string("linux-") + machine.machine);
}

TEST(ReleaseFeed, ReadsThisPlatformsEntryOnlySkippingUnknownKeys) {
  // Every other architecture's entry comes first, and would be taken by a
  // reader that took any.
  std::string others;
  for (const char* key : {"linux-x86_64", "linux-aarch64", "linux-riscv64", "darwin-aarch64"}) {
    // This build's own key is left out, because it is added below and a second one would fail the
    // read as a duplicate.
    if (key != kKey) others += entry(key, std::string("https://example.test/") + key) + ", ";
  }
  // The numeric "url" of darwin-x86_64 would be a type error if that entry were read at all. In
  // the wanted entry the signature comes before the url and an extra "size" follows, so neither
  // order nor unknown fields may matter.
  auto release = read_feed(R"({"notes": {"any": [1, 2]}, "version": "0.1.6", "pub_date": null,
      "platforms": {)" + others + R"("darwin-x86_64": {"url": 5}, ")" + kKey + R"(": {"signature": "c2lnbmF0dXJl",
      "url": "https://example.test/tovlane-0.1.6", "size": 10}}})");
  ASSERT_TRUE(release.ok()) << release.error();
  EXPECT_EQ(release->version_text, "0.1.6");
  EXPECT_EQ(release->version.patch, 6u);
  EXPECT_EQ(release->url, "https://example.test/tovlane-0.1.6");
  EXPECT_EQ(release->signature, "signature");
}

TEST(ReleaseFeed, RefusesMalformedFeeds) {
  const std::string mine = entry(kKey);
  // Picks a real platform key that is never this build's own, so `elsewhere` is well formed but
  // offers nothing here.
  const std::string other = entry(kKey == "linux-aarch64" ? "linux-x86_64" : "linux-aarch64");
  const std::string twice = R"({"version": "0.1.6", "platforms": {)" + mine + "," + mine + "}}";
  const std::string elsewhere = R"({"version": "0.1.6", "platforms": {)" + other + "}}";
  const std::string untyped = R"({"platforms": {)" + mine + "}}";
  const std::string trailing = R"({"version": "0.1.6", "platforms": {)" + mine + "}} x";
  // Turns a zero-based index into the reader's one-based column. A duplicate is reported at the
  // opening quote of the second key, a missing field at the closing brace of the object that lacks
  // it: size() - 1 for the document, size() - 2 for "platforms".
  const auto column = [](std::size_t index) { return " at line 1 column " + std::to_string(index + 1); };
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {R"({"version": "0.1.6", "version": "0.1.7", "platforms": {)" + mine + "}}",
       "the feed is unreadable: duplicate field `version` at line 1 column 22"},
      {twice, "the feed is unreadable: duplicate field `" + kKey + "`" + column(twice.rfind(mine))},
      {elsewhere, "the feed is unreadable: missing field `" + kKey + "`" + column(elsewhere.size() - 2)},
      {untyped, "the feed is unreadable: missing field `version`" + column(untyped.size() - 1)},
      {R"({"version": 6, "platforms": {)" + mine + "}}",
       "the feed is unreadable: invalid type: integer, expected a string at line 1 column 13"},
      {R"(["0.1.6", {)" + mine + "}]", "the feed is unreadable: invalid type: sequence, expected a map at line 1 column 1"},
      {trailing, "the feed is unreadable: trailing characters" + column(trailing.size() - 1)},
      {R"({"version": "v0.1.6", "platforms": {)" + mine + "}}", "the feed's version is not a semantic version"},
      {R"({"version": "0.1.6", "platforms": {)" + entry(kKey, "https://e.test/t", "!!") + "}}",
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
