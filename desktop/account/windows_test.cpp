// The desktop's listener: page events, and the nudge menu after list changes.
#include "desktop/account/windows.h"

#include <gtest/gtest.h>

#include "desktop/panel/nudges.h"
#include "desktop/shell/testing/shell_fixture.h"

namespace tovlane::desktop::account {
namespace {

using Event = RecordingEmitter::Event;

class AccountWindowsTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    register_lists();
    auto parts = nudge::submenu(app(), std::make_shared<SeededRandom>(5));
    ASSERT_TRUE(parts.ok()) << parts.error();
    nudges_ = parts->nudges;
    app().state().manage(nudges_);
  }

  std::string menu_text() { return nudges_->current_item().text(); }

  std::shared_ptr<Nudges> nudges_;
  Windows windows_{app()};
};

TEST_F(AccountWindowsTest, AnAccountChangeTellsThePagesAndLeavesTheMenu) {
  const std::string before = menu_text();
  windows_.account_changed();
  windows_.poked();
  EXPECT_EQ(events(), (std::vector<Event>{{"account-changed", "null"}}));
  EXPECT_EQ(menu_text(), before);
}

TEST_F(AccountWindowsTest, AListChangeRefreshesTheNudgeMenuFromTheListThenTellsThePages) {
  with_list([](Tovlane& list) { ASSERT_TRUE(list.set_nudge_interval(60).ok()); });
  windows_.list_changed();
  EXPECT_EQ(menu_text(), "Home: nudges about every hour");
  EXPECT_EQ(nudges_->schedule().lock().value()->minutes, 60u);
  EXPECT_EQ(events(), (std::vector<Event>{{"items-changed", "null"}}));
}

TEST_F(AccountWindowsTest, WithListsPoisonedTheMenuStaysAndThePagesAreStillTold) {
  windows_.list_changed();
  const std::string before = menu_text();
  with_list([](Tovlane& list) { ASSERT_TRUE(list.set_nudge_interval(60).ok()); });
  poison_lists();
  windows_.list_changed();
  EXPECT_EQ(menu_text(), before);
  EXPECT_EQ(events(), (std::vector<Event>{{"items-changed", "null"}, {"items-changed", "null"}}));
}

}  // namespace
}  // namespace tovlane::desktop::account
