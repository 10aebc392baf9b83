/*
 * Checks that reading gives the stored setting and that a change is stored before it reaches
 * reporting. The tests use the fixture's lists and recording sender, and register Sharing just
 * where the switch matters, since the setting must also work without it. Failures are brought
 * about by unreadable data, refused writes and a poisoned list.
 */
#include "desktop/usage/usage_setting.h"

#include <gtest/gtest.h>

#include "desktop/usage/testing/usage_fixture.h"

namespace tovlane::desktop::usage {
namespace {

// Must match the text in set_usage_sharing, which gives this one message whether the lock, the
// read or the write failed.
const char* kCouldNotChange = "Tovlane could not change the usage setting. Try again.";

class UsageSettingTest : public testing::UsageTest {
 protected:
  UsageSettingTest() { register_lists(); }

  // Sharing as start-up registers it, without the usage thread.
  void register_sharing(bool enabled) {
    app().state().manage(std::make_shared<Sharing>(sender_, enabled, Origin{}));
  }
};

TEST_F(UsageSettingTest, ReadsTheStoredSettingTrueWhenNeverSet) {
  EXPECT_EQ(usage_sharing(app()).value(), true);
  store_usage({false, std::nullopt, std::nullopt});
  EXPECT_EQ(usage_sharing(app()).value(), false);
}

TEST_F(UsageSettingTest, AnswersTheStoredSettingNotWhetherThisRunSends) {
  register_sharing(false);
  // The switch is off but nothing has been stored, so the answer is the default, true.
  EXPECT_EQ(usage_sharing(app()).value(), true);
}

TEST_F(UsageSettingTest, AnUnreadableSettingGivesTheStoresMessage) {
  // The store accepts this text, but "share" is a string where a boolean is expected, so the
  // failure comes on reading.
  with_list([](Tovlane& list) { ASSERT_TRUE(list.store().set_device_setting("usage", "{\"share\":\"yes\"}").ok()); });
  auto share = usage_sharing(app());
  ASSERT_FALSE(share.ok());
  EXPECT_TRUE(share.error().starts_with("stored data is unreadable: ")) << share.error();
  // A change reads the record before writing it, so it fails too, with the general message in
  // place of the store's.
  auto changed = set_usage_sharing(app(), false);
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error(), kCouldNotChange);
}

TEST_F(UsageSettingTest, StoresTheSettingThenAppliesIt) {
  register_sharing(true);
  ASSERT_TRUE(set_usage_sharing(app(), false).ok());
  EXPECT_FALSE(sharing().enabled->load());
  EXPECT_EQ(stored_usage(), (model::Usage{false, std::nullopt, std::nullopt}));
  record(app(), UsageEvent::of(UsageEvent::Kind::NoteAdded));
  EXPECT_TRUE(sender_->bodies().empty());

  ASSERT_TRUE(set_usage_sharing(app(), true).ok());
  record(app(), UsageEvent::of(UsageEvent::Kind::NoteAdded));
  // One name, not two: the event recorded while sharing was off was dropped, not kept for later.
  EXPECT_EQ(sender_->names(), std::vector<std::string>{"note-added"});
}

TEST_F(UsageSettingTest, TheStoredValueWritesNothingAndStillSetsEnabled) {
  // A run that started with the setting unavailable.
  register_sharing(false);
  // The stored default is already true, so success with writes refused shows that no write was
  // tried.
  refuse_setting_writes();
  ASSERT_TRUE(set_usage_sharing(app(), true).ok());
  EXPECT_TRUE(sharing().enabled->load());
}

TEST_F(UsageSettingTest, AFailedChangeLeavesSettingAndReportingAsTheyWere) {
  register_sharing(true);
  refuse_setting_writes();
  auto changed = set_usage_sharing(app(), false);
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error(), kCouldNotChange);
  EXPECT_TRUE(sharing().enabled->load());
  EXPECT_TRUE(stored_usage().share);

  // The second failure comes earlier, at the lock instead of the write, and must leave the switch
  // alone as well.
  poison_lists();
  changed = set_usage_sharing(app(), false);
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error(), kCouldNotChange);
  EXPECT_TRUE(sharing().enabled->load());
}

TEST_F(UsageSettingTest, BeforeStartUpTheSettingIsOnlyStored) {
  ASSERT_TRUE(set_usage_sharing(app(), false).ok());
  EXPECT_FALSE(stored_usage().share);
  // Changing the setting does not register a Sharing of its own.
  EXPECT_EQ(app().state().try_state<Sharing>(), nullptr);
}

}  // namespace
}  // namespace tovlane::desktop::usage
