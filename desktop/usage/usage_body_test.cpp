/*
 * Compares whole usage bodies as text, so key order, spacing and left-out fields are all checked
 * along with the values. Most expected bodies are put together from a fixed head, a part for the
 * event and, where the device is known, a fixed tail. A last test covers the user agent string.
 */
#include "desktop/usage/usage_body.h"

#include <gtest/gtest.h>

#include "desktop/usage/user_agent.h"

namespace tovlane::desktop::usage {
namespace {

using Kind = UsageEvent::Kind;

const Origin kOrigin{kWebsite, "app.tovlane", "0.1.5"};
const Device kDevice{"en-GB", "1512x982"};
// The website identifier is spelled out here while kOrigin takes it from kWebsite, so changing the
// constant makes these tests fail. The text ends in a comma, ready for "name".
const std::string kHead =
    R"({"type":"event","payload":{"website":"5e8c1a47-90d3-4b6e-8f21-c7a6d0e9b314","hostname":"app.tovlane","url":"/",)";
const std::string kTail = R"("language":"en-GB","screen":"1512x982"}})";

TEST(UsageBodyTest, EachEventHasItsNameAndOnlyItsOwnData) {
  struct Case {
    UsageEvent event;
    // What stands between kHead and kTail: the name, then "data" if the event has it, with a
    // closing comma.
    std::string middle;
  };
  const std::vector<Case> cases = {
      {UsageEvent::of(Kind::AppLaunched), R"("name":"app-launched","data":{"version":"0.1.5"},)"},
      {UsageEvent::of(Kind::DailyUse), R"("name":"daily-use",)"},
      {UsageEvent::of(Kind::WheelOpened), R"("name":"wheel-opened",)"},
      {UsageEvent::of(Kind::ItemSnoozed), R"("name":"item-snoozed",)"},
      {UsageEvent::of(Kind::NoteAdded), R"("name":"note-added",)"},
      {UsageEvent::of(Kind::NextActionAdded), R"("name":"next-action-added",)"},
      {UsageEvent::of(Kind::ContextSwitched), R"("name":"context-switched",)"},
      {UsageEvent::of(Kind::UpdateInstalled), R"("name":"update-installed","data":{"version":"0.1.5"},)"},
      {UsageEvent::update_failed("0.2.0", UpdateStage::download),
       R"("name":"update-failed","data":{"version":"0.2.0","stage":"download"},)"},
      {UsageEvent::update_failed("0.2.0", UpdateStage::install),
       R"("name":"update-failed","data":{"version":"0.2.0","stage":"install"},)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usage_body(c.event, kOrigin, kDevice), kHead + c.middle + kTail);
  }
}

TEST(UsageBodyTest, UnknownDeviceFactsAreLeftOutNeverNull) {
  // No comma at the end: each optional field below brings its own, and with neither known the two
  // braces follow directly.
  const std::string head = kHead + R"("name":"daily-use")";
  EXPECT_EQ(usage_body(UsageEvent::of(Kind::DailyUse), kOrigin, Device{}), head + "}}");
  EXPECT_EQ(usage_body(UsageEvent::of(Kind::DailyUse), kOrigin, Device{std::nullopt, "1512x982"}),
            head + R"(,"screen":"1512x982"}})");
  EXPECT_EQ(usage_body(UsageEvent::of(Kind::DailyUse), kOrigin, Device{"de-DE", std::nullopt}),
            head + R"(,"language":"de-DE"}})");
}

TEST(UsageBodyTest, AFeedsVersionTextIsEscapedLikeAnyText) {
  // The version of a failed update comes from the update feed: outside text.
  const std::string body =
      usage_body(UsageEvent::update_failed("1.0\",\"x\":\"\\\n", UpdateStage::install), kOrigin, Device{});
  // The quotes, the backslash and the newline in the version come out as escapes, so the text
  // stays one string value and cannot add a key "x" to the object.
  EXPECT_EQ(body, kHead + R"("name":"update-failed","data":{"version":"1.0\",\"x\":\"\\\n","stage":"install"}}})");
}

TEST(UserAgentTest, NamesTheLinuxPlatformThenTheApplication) {
  // The machine type is passed in, so the expected text is the same wherever the test runs.
  EXPECT_EQ(user_agent("0.1.5", "x86_64"),
            "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Tovlane/0.1.5");
}

}  // namespace
}  // namespace tovlane::desktop::usage
