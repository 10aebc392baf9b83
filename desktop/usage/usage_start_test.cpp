/*
 * Runs the start-up of usage reporting with the fixture's clock, time zone, sender and windows,
 * and checks what is sent and what is stored. Start-up compares the stored version with the
 * running one, 0.1.5, and the stored day with the local date, which decides whether
 * "update-installed" and "daily-use" follow the launch event. Later looks at the date are stepped
 * with pace_.next_count(). A setting that cannot be read or written turns reporting off for the
 * run.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "desktop/usage/testing/usage_fixture.h"
#include "desktop/usage/usage_setting.h"

namespace tovlane::desktop::usage {
namespace {

using Kind = UsageEvent::Kind;
using Names = std::vector<std::string>;

class UsageStartTest : public testing::UsageTest {
 protected:
  UsageStartTest() {
    register_lists();
    // A fixed date lets a test store the same day to keep "daily-use" out, or another one to let
    // it through.
    set_today("2030-03-10");
  }

  // Indexes follow the order of sending. at() throws when fewer posts were made, so a missing one
  // fails the test instead of reading past the end.
  nlohmann::json payload(std::size_t index) { return nlohmann::json::parse(sender_->bodies().at(index))["payload"]; }
};

TEST_F(UsageStartTest, TheFirstStartSendsTheLaunchAndTheDayAndStoresBoth) {
  start_usage();
  EXPECT_EQ(sender_->names(), (Names{"app-launched", "daily-use"}));
  EXPECT_EQ(payload(0)["data"], nlohmann::json({{"version", "0.1.5"}}));
  EXPECT_FALSE(payload(1).contains("data"));
  EXPECT_EQ(stored_usage(), (model::Usage{true, Date::parse("2030-03-10"), "0.1.5"}));
  // The posts go to the endpoint's path with the Linux user agent.
  ASSERT_TRUE(post_options_.has_value());
  EXPECT_EQ(post_options_->url, "https://tovlane.app/r/e");
  EXPECT_TRUE(post_options_->user_agent.starts_with("Mozilla/5.0 (X11; Linux "));
  EXPECT_TRUE(post_options_->user_agent.ends_with(") AppleWebKit/605.1.15 (KHTML, like Gecko) Tovlane/0.1.5"));
  EXPECT_EQ(post_options_->timeout, std::chrono::seconds(10));
}

// Upward or downward, another version before this one is an update.
class UsageVersionChangeTest : public UsageStartTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UsageVersionChangeTest, AnotherVersionBeforeThisOneSendsUpdateInstalled) {
  // Today is already stored as counted, so no "daily-use" mixes into the expected names.
  store_usage({true, Date::parse("2030-03-10"), GetParam()});
  start_usage();
  EXPECT_EQ(sender_->names(), (Names{"app-launched", "update-installed"}));
  EXPECT_EQ(payload(1)["data"], nlohmann::json({{"version", "0.1.5"}}));
  EXPECT_EQ(stored_usage().last_version, "0.1.5");
}

// An older version, a newer one and a pre-release of the running one: the test is for a different
// text, not for a lower number.
INSTANTIATE_TEST_SUITE_P(UpAndDown, UsageVersionChangeTest, ::testing::Values("0.1.4", "0.2.0", "0.1.5-rc.1"));

TEST_F(UsageStartTest, TheSameVersionWritesNothingAtStart) {
  store_usage({true, Date::parse("2030-03-10"), "0.1.5"});
  // A write now would fail and leave reporting off for this run.
  refuse_setting_writes();
  start_usage();
  // Day and version are both current, which leaves the launch as the one event and nothing to
  // store.
  EXPECT_EQ(sender_->names(), Names{"app-launched"});
  EXPECT_TRUE(sharing().enabled->load());
}

TEST_F(UsageStartTest, WithSharingOffTheVersionIsNotedAndNothingSentNotEvenLater) {
  // Both the day and the version are out of date, so with sharing on this start would send all
  // three events.
  store_usage({false, Date::parse("2030-03-01"), "0.1.4"});
  start_usage();
  EXPECT_TRUE(sender_->names().empty());
  // The version moves on but the day stays at the 1st, because days are not counted while sharing
  // is off. That is why turning it on later gives the day and not the update.
  EXPECT_EQ(stored_usage(), (model::Usage{false, Date::parse("2030-03-01"), "0.1.5"}));

  // Turned on later: no "update-installed"; the day is new, so it counts.
  ASSERT_TRUE(set_usage_sharing(app(), true).ok());
  ASSERT_TRUE(pace_.next_count());
  EXPECT_EQ(sender_->names(), Names{"daily-use"});
}

TEST_F(UsageStartTest, OffAndOnWithinOneDateCountsTheDayOnceAndANewDateAgain) {
  start_usage();
  ASSERT_TRUE(set_usage_sharing(app(), false).ok());
  // A look at the date with sharing off sends nothing. After sharing is on again, the stored day
  // still equals today, so the next look sends nothing either.
  ASSERT_TRUE(pace_.next_count());
  ASSERT_TRUE(set_usage_sharing(app(), true).ok());
  ASSERT_TRUE(pace_.next_count());
  EXPECT_EQ(sender_->names(), (Names{"app-launched", "daily-use"}));

  set_today("2030-03-11");
  ASSERT_TRUE(pace_.next_count());
  EXPECT_EQ(sender_->names(), (Names{"app-launched", "daily-use", "daily-use"}));
  EXPECT_EQ(stored_usage().last_day_used, Date::parse("2030-03-11"));
}

TEST_F(UsageStartTest, TheDateIsTheLocalOneAndAnEarlierDateCountsAsNew) {
  // The stored day is later than the local date used below, the 10th. It still counts as new
  // because the dates are compared for difference, not order.
  store_usage({true, Date::parse("2030-03-11"), "0.1.5"});
  // 22:30 UTC on the 9th is already the 10th two hours east.
  clock_->set(Timestamp::from_unix(Date::parse("2030-03-09")->days_since_epoch() * 86'400 + 22 * 3600 + 1800));
  // 22:30 is 81,000 seconds into the day; the offset adds 7,200, giving 88,200, which is 1,800
  // past the 86,400 of a full day: 00:30 on the 10th.
  zone_ = std::make_shared<FixedOffsetZone>(2 * 3600);
  start_usage();
  EXPECT_EQ(sender_->names(), (Names{"app-launched", "daily-use"}));
  EXPECT_EQ(stored_usage().last_day_used, Date::parse("2030-03-10"));
}

TEST_F(UsageStartTest, AnUnavailableSettingLeavesReportingOffForTheRun) {
  // Done before start-up, so that its first use of the list already fails.
  poison_lists();
  start_usage();
  EXPECT_FALSE(sharing().enabled->load());
  // Another look at the date must not turn reporting back on.
  ASSERT_TRUE(pace_.next_count());
  EXPECT_TRUE(sender_->names().empty());
  auto share = usage_sharing(app());
  ASSERT_FALSE(share.ok());
  EXPECT_EQ(share.error(), "The usage setting is unavailable.");
}

TEST_F(UsageStartTest, AVersionThatCannotBeStoredLeavesReportingOff) {
  // Nothing is stored yet, so start-up has to write the version, and that write is refused.
  refuse_setting_writes();
  start_usage();
  EXPECT_FALSE(sharing().enabled->load());
  EXPECT_TRUE(sender_->names().empty());
}

TEST_F(UsageStartTest, EventsCarryTheDeviceOnceTheUsageThreadHasFilledIt) {
  // Recorded by the usage thread itself just before it fills the cell.
  language_ = [this] {
    // This event arriving at all shows that Sharing is registered before the language is asked
    // for; otherwise record would drop it.
    record(app(), UsageEvent::of(Kind::WheelOpened));
    return std::optional<std::string>("de-DE");
  };
  start_usage();
  // The launch comes after the device has been filled in, so it already carries language and
  // screen.
  ASSERT_EQ(sender_->names(), (Names{"wheel-opened", "app-launched", "daily-use"}));
  EXPECT_FALSE(payload(0).contains("language"));
  EXPECT_FALSE(payload(0).contains("screen"));
  EXPECT_EQ(payload(1)["language"], "de-DE");
  EXPECT_EQ(payload(1)["screen"], "1512x982");
}

TEST_F(UsageStartTest, UnknownLanguageAndScreenAreLeftOut) {
  language_ = [] { return std::optional<std::string>(); };
  // With no monitor there is no screen size to report. Unknown values must be missing from the
  // payload, not present as null or empty text.
  memory_.windows.set_monitors({});
  start_usage();
  EXPECT_FALSE(payload(0).contains("language"));
  EXPECT_FALSE(payload(0).contains("screen"));
}

TEST_F(UsageStartTest, WithoutAClientNothingIsSentButDaysAreStillCounted) {
  StartOptions without = options();
  // A sender that cannot be made does not fail start-up: the day is still stored, and later events
  // go nowhere.
  without.make_sender = [](const PostOptions&, SharingSwitch) -> Expected<std::shared_ptr<Sender>, std::string> {
    return fail(std::string("no client"));
  };
  start_usage(std::move(without));
  EXPECT_EQ(stored_usage().last_day_used, Date::parse("2030-03-10"));
  record(app(), UsageEvent::of(Kind::NoteAdded));
  EXPECT_TRUE(sender_->names().empty());
}

TEST_F(UsageStartTest, AUsageThreadThatCannotStartFailsStartUp) {
  StartOptions refused = options();
  // std::thread reports a thread it cannot create with this same exception and error code, so
  // start must turn the exception into an error result.
  refused.spawn = [](std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  // Calls start directly so that the error it returns can be examined.
  auto started = start(app(), std::move(refused));
  ASSERT_FALSE(started.ok());
  EXPECT_TRUE(started.error().starts_with("The usage thread could not be started"));
}

TEST(UsageRecordTest, BeforeStartEveryEventIsDropped) {
  desktop::testing::MemoryApp memory;
  record(memory.app, UsageEvent::of(Kind::ItemSnoozed));  // nothing to reach, nothing fails
  EXPECT_EQ(memory.app.state().try_state<Sharing>(), nullptr);
}

}  // namespace
}  // namespace tovlane::desktop::usage
