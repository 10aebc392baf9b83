// The desktop's listener: page events, and the nudge menu after list changes,
// alone and behind the real sync client.
#include "desktop/account/windows.h"

#include <gtest/gtest.h>

#include "core/sync/client.h"
#include "desktop/panel/nudges.h"
#include "desktop/shell/testing/shell_fixture.h"
#include "test_peer/identity_service.h"
#include "test_peer/peer.h"

namespace tovlane::desktop::account {
namespace {

using Event = RecordingEmitter::Event;
using Events = std::vector<Event>;

// The recorder keeps payloads as JSON text, so the nullptr given to emit is compared as `null`.
const Event kAccountChanged{"account-changed", "null"};
const Event kItemsChanged{"items-changed", "null"};

class AccountWindowsTest : public testing::ShellTest {
 protected:
  // Builds the real nudge menu over the registered lists, so that a refresh can be seen in its
  // text and its schedule.
  void SetUp() override {
    register_lists();
    // The fixed seed makes the random source repeat from run to run.
    auto parts = nudge::submenu(app(), std::make_shared<MemorySoundPlayer>(), std::make_shared<SeededRandom>(5));
    ASSERT_TRUE(parts.ok()) << parts.error();
    nudges_ = parts->nudges;
    // refresh_nudges is handed only the app and the list, so the menu has to be reachable through
    // the app's state.
    app().state().manage(nudges_);
  }

  std::string menu_text() { return nudges_->current_item().text(); }

  std::shared_ptr<Nudges> nudges_;
  // Built with the fixture, before SetUp; it only keeps the reference to the app, so nothing has
  // to be registered yet.
  Windows windows_{app()};
};

TEST_F(AccountWindowsTest, AnAccountChangeTellsThePagesAndLeavesTheMenu) {
  const std::string before = menu_text();
  windows_.account_changed();
  // Adds no event: the single one expected below comes from account_changed.
  windows_.poked();
  EXPECT_EQ(events(), Events{kAccountChanged});
  EXPECT_EQ(menu_text(), before);
}

TEST_F(AccountWindowsTest, AListChangeRefreshesTheNudgeMenuFromTheListThenTellsThePages) {
  // The edit goes straight to the list and emits nothing itself, so the one event below belongs to
  // list_changed.
  with_list([](Tovlane& list) { ASSERT_TRUE(list.set_nudge_interval(60).ok()); });
  windows_.list_changed();
  EXPECT_EQ(menu_text(), "Home: nudges about every hour");
  EXPECT_EQ(nudges_->schedule().lock().value()->minutes, 60u);
  EXPECT_EQ(events(), Events{kItemsChanged});
}

TEST_F(AccountWindowsTest, WithListsPoisonedTheMenuStaysAndThePagesAreStillTold) {
  // This first refresh brings the menu in line with the list, so `before` is a refreshed text.
  windows_.list_changed();
  const std::string before = menu_text();
  // A different interval, so that a refresh which wrongly got past the poisoned lock would show in
  // the text.
  with_list([](Tovlane& list) { ASSERT_TRUE(list.set_nudge_interval(60).ok()); });
  poison_lists();
  windows_.list_changed();
  EXPECT_EQ(menu_text(), before);
  // One event from each of the two calls, the poisoned one included.
  EXPECT_EQ(events(), (Events{kItemsChanged, kItemsChanged}));
}

// --- what the pages and the nudge menu see of a sync -------------------------

// A page that sets the list-wide nudge interval to an hour.
constexpr const char* kHourlyNudges =
    R"({"items":[],"contexts":[],"preferences":{"defaultContextName":"Office","defaultContextColour":"orange",)"
    R"("defaultContextNudgeMinutes":null,"nudgeMinutes":60,"nudgeSound":false,"contextSwitch":null,)"
    R"("version":1,"changeSeq":1},"cursor":1,"hasMore":false})";
// The cursor stays at 1 and the preferences are null, so this reply carries no change.
constexpr const char* kNothingNew = R"({"items":[],"contexts":[],"preferences":null,"cursor":1,"hasMore":false})";

// The listener behind the real sync client, against the loopback peer.
class ListenerSyncTest : public AccountWindowsTest {
 protected:
  // The base set-up runs first because the client is built over its lists.
  void SetUp() override {
    AccountWindowsTest::SetUp();
    auto started = test_peer::Peer::start();
    ASSERT_TRUE(started.ok()) << started.error();
    peer_ = std::move(started).value();
    sync::HttpOptions options;
    options.ca_file = peer_->ca_file().string();
    auto http = sync::Http::create(peer_->base(), peer_->base(), "Tovlane/test", options);
    ASSERT_TRUE(http.ok()) << http.error().message();
    client_ = std::make_shared<Client>(lists_->list, std::make_shared<sync::Http>(std::move(http).value()), folder(),
                                       "computer");
    // A second listener beside `windows_`, over the same app, so its events land in the same
    // recorder. It is set before signing in, and sync_pass leaves out the events of the sign-in.
    client_->set_listener(std::make_shared<Windows>(app()));
    sign_in();
  }
  void TearDown() override { peer_->stop(); }

  void sign_in() {
    ASSERT_TRUE(client_->request_sign_in_link("a@example.org").ok());
    // The peer gives back the code it issued for the address, so no message has to be read.
    std::optional<std::string> code = peer_->identity().code_for("a@example.org");
    ASSERT_TRUE(code.has_value());
    ASSERT_TRUE(client_->sign_in(*code).ok());
  }

  // The events of one pass of the sync loop.
  Events sync_pass() {
    // Counting first cuts off older events: with 2 recorded before the pass and 5 after it, the
    // last 3 are returned.
    const std::size_t before = events().size();
    client_->sync_once(std::chrono::seconds(300));
    Events all = events();
    return Events(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }

  std::unique_ptr<test_peer::Peer> peer_;
  std::shared_ptr<Client> client_;
};

// The first reply sets 60 minutes and the context name Office, and both must show in the menu. The
// list event has to fall between the two account events.
TEST_F(ListenerSyncTest, APullingSyncRefreshesTheNudgeMenuAndTellsThePagesBetweenItsAccountChanges) {
  peer_->script("GET", "/sync/changes", test_peer::Reply::json(200, kHourlyNudges));
  EXPECT_EQ(sync_pass(), (Events{kAccountChanged, kItemsChanged, kAccountChanged}));
  EXPECT_EQ(menu_text(), "Office: nudges about every hour");
  EXPECT_EQ(nudges_->schedule().lock().value()->minutes, 60u);

  // Nothing new: the pages hear of the sync, not of a list change.
  peer_->script("GET", "/sync/changes", test_peer::Reply::json(200, kNothingNew));
  EXPECT_EQ(sync_pass(), (Events{kAccountChanged, kAccountChanged}));
}

}  // namespace
}  // namespace tovlane::desktop::account
