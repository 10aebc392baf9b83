/*
 * Plays the update cycle from feed to restart with a scripted fetcher, a recording notifier and a
 * restarter that leaves the test process running. The usual order is start_updates, then publish
 * to put a release on the feed, then check or menu_clicked, after which the tests read the menu
 * item, the notifications, the usage events and the target file. Work meant for the main thread
 * runs on the test's own thread, inside memory_.drain_until, so tests with a second thread drain
 * until the effect shows before they go on. The update waiting in `Updates::ready` carries state
 * from one check or click to the next.
 */
#include "desktop/updates/updates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "core/store/memory_credential_store.h"
#include "desktop/state/lists.h"
#include "desktop/state/open_list.h"
#include "desktop/updates/testing/update_fixture.h"

namespace tovlane::desktop::updates {
namespace {

using usage::UpdateStage;
using usage::UsageEvent;
using testing::ReleaseSigner;

// The running version is 0.1.5 throughout, so 0.1.6 and 0.1.7 count as newer. Title and body are
// compared in full, which means a reworded notification has to change here as well.
const Notification kUpToDate{"Tovlane is up to date", "Version 0.1.5 is the latest.", std::nullopt};
const Notification kCouldNotCheck{"Tovlane could not check for updates",
                                  "The update server did not answer. Tovlane checks again in a few hours.",
                                  std::nullopt};
const Notification kInstallFailed{"Tovlane could not install the update",
                                  "Download the latest version from https://tovlane.test.", std::nullopt};

// Names 0.1.6, so it fits only tests that install that version.
const Notification kRestartFailed{"Tovlane could not restart into the update",
                                  "Tovlane 0.1.6 is installed. Restart from Tovlane in the system tray, or quit "
                                  "Tovlane and open it again.",
                                  std::nullopt};

// The action type is spelled out instead of taken from kReadyActionType, so the expectation does
// not follow a change of that constant.
Notification ready_notification(const std::string& version) {
  return {"Tovlane " + version + " is ready", "Restart to update now, or later from Tovlane in the system tray.",
          std::string("update-ready")};
}

// An expected action_type of nullopt matches only a notification without one, so a plain message
// that gained a restart button would fail.
MATCHER_P(IsNotification, expected, "") {
  return arg.title == expected.title && arg.body == expected.body && arg.action_type == expected.action_type;
}

class UpdatesStateTest : public testing::UpdatesTest {};

// A missing feed (404 or 410) means no release is on offer and counts as up to date, unlike the
// other statuses in the next test. The case "0.1.5+linux" ranks equal to 0.1.5 because build
// metadata does not take part in the comparison.
TEST_F(UpdatesStateTest, NothingNewerIsUpToDateAndLeavesTheItemIdle) {
  struct Case {
    const char* name;
    std::function<void(UpdatesStateTest&)> feed;
  } cases[] = {
      {"the running version", [](UpdatesStateTest& t) { t.publish("0.1.5"); }},
      {"an older version", [](UpdatesStateTest& t) { t.publish("0.1.4"); }},
      {"a build of the running version", [](UpdatesStateTest& t) { t.publish("0.1.5+linux"); }},
      {"no feed (404)", [](UpdatesStateTest& t) { t.fetcher_->answer(testing::kFeedUrl, 404, "not here"); }},
      {"a withdrawn feed (410)", [](UpdatesStateTest& t) { t.fetcher_->answer(testing::kFeedUrl, 410, ""); }},
  };
  start_updates();
  std::size_t seen = 0;
  for (const Case& c : cases) {
    c.feed(*this);
    check(app(), true);
    // Stops the test here when no notification was added; otherwise back() would read the previous
    // case's message, which has the same text, and pass.
    ASSERT_EQ(shown().size(), seen + 1) << c.name;
    EXPECT_THAT(shown().back(), IsNotification(kUpToDate)) << c.name;
    expect_item(kCheckText);
    ++seen;
  }
  EXPECT_FALSE(is_ready(app()));
  // Five cases make five requests, so no case went on to fetch a release.
  EXPECT_EQ(fetcher_->requests().size(), std::size(cases)) << "only the feed was asked";
  EXPECT_TRUE(events().empty());
}

TEST_F(UpdatesStateTest, AFailedCheckSaysSoWhenAskedAndNothingInTheBackground) {
  struct Case {
    const char* name;
    std::function<void(UpdatesStateTest&)> feed;
  } cases[] = {
      {"500", [](UpdatesStateTest& t) { t.fetcher_->answer(testing::kFeedUrl, 500, "oops"); }},
      {"401", [](UpdatesStateTest& t) { t.fetcher_->answer(testing::kFeedUrl, 401, ""); }},
      {"429", [](UpdatesStateTest& t) { t.fetcher_->answer(testing::kFeedUrl, 429, ""); }},
      {"a 3xx left over", [](UpdatesStateTest& t) { t.fetcher_->answer(testing::kFeedUrl, 302, ""); }},
      {"a refused connection", [](UpdatesStateTest& t) { t.fetcher_->forget(testing::kFeedUrl); }},
      {"an unreadable feed", [](UpdatesStateTest& t) { t.fetcher_->answer(testing::kFeedUrl, 200, "<html>"); }},
  };
  start_updates();
  for (const Case& c : cases) {
    c.feed(*this);
    const std::size_t before = shown().size();
    // The same feed answer is used twice, first in the background and then on request. The second
    // call also shows that the failed check cleared `checking`: with the flag still set it would
    // return at once and show nothing.
    check(app(), false);
    EXPECT_EQ(shown().size(), before) << c.name << ": a background check stays silent";
    check(app(), true);
    ASSERT_EQ(shown().size(), before + 1) << c.name;
    EXPECT_THAT(shown().back(), IsNotification(kCouldNotCheck)) << c.name;
    expect_item(kCheckText);
  }
  EXPECT_TRUE(events().empty()) << "a failed check is no failed update";
}

TEST_F(UpdatesStateTest, ABackgroundCheckDownloadsANewerVersionAndOffersTheRestart) {
  start_updates();
  publish("0.1.6");
  check(app(), false);
  expect_item("Restart to update to Tovlane 0.1.6");
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_THAT(shown()[0], IsNotification(ready_notification("0.1.6")));
  EXPECT_EQ(ready_version(updates()), "0.1.6");
  ASSERT_EQ(notifier_->action_types().size(), 1u);
  const NotificationActionType type = notifier_->action_types()[0];
  EXPECT_EQ(type.id, "update-ready");
  ASSERT_EQ(type.actions.size(), 1u);
  EXPECT_EQ(type.actions[0].id, "restart");
  EXPECT_EQ(type.actions[0].title, "Restart");
  EXPECT_EQ(target_bytes(), "old executable") << "nothing is installed before the restart";

  // The same version again is not fetched again; only a request shows it.
  check(app(), false);
  EXPECT_EQ(shown().size(), 1u);
  check(app(), true);
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_THAT(shown()[1], IsNotification(ready_notification("0.1.6")));
  // Three checks have seen 0.1.6 by now, but its release was fetched by the first one alone; the
  // other two found it in memory.
  EXPECT_EQ(requests_for(release_url("0.1.6")), 1u);
  expect_item("Restart to update to Tovlane 0.1.6");

  // A newer one replaces it.
  publish("0.1.7");
  check(app(), false);
  EXPECT_EQ(ready_version(updates()), "0.1.7");
  expect_item("Restart to update to Tovlane 0.1.7");
  EXPECT_THAT(shown().back(), IsNotification(ready_notification("0.1.7")));
}

TEST_F(UpdatesStateTest, AnInteractiveCheckShowsItsProgressOnTheItem) {
  start_updates();
  publish("0.1.5");
  // Holding the answer keeps the check in flight, so the state between its start and its end can
  // be read.
  fetcher_->hold();
  std::thread checking([this] { check(app(), true); });
  // The item changes on the main thread (this one) before the feed is asked.
  ASSERT_TRUE(memory_.drain_until([this] { return fetcher_->requests().size() == 1; }));
  EXPECT_EQ(item_->text(), kCheckingText);
  EXPECT_FALSE(item_->is_enabled());
  fetcher_->release();
  // Draining comes before the join: a check that waits for main-thread work could not finish while
  // this thread sat in join().
  ASSERT_TRUE(memory_.drain_until([this] { return !shown().empty(); }));
  checking.join();
  expect_item(kCheckText);
}

TEST_F(UpdatesStateTest, ACheckDuringACheckReturnsAtOnce) {
  start_updates();
  publish("0.1.6");
  fetcher_->hold();
  std::thread background([this] { check(app(), false); });
  // The background check must have reached the feed, and so have set `checking`, before the next
  // call. Without this wait the interactive check could be the one that runs, and would block this
  // thread on the held answer.
  fetcher_->wait_for_requests(1);

  check(app(), true);  // returns while the other one waits for the feed
  EXPECT_TRUE(shown().empty());
  expect_item(kCheckText);
  // Still one request: the second check was dropped, not queued. The item also kept its idle text,
  // so a dropped request leaves no "Checking" behind.
  EXPECT_EQ(fetcher_->requests().size(), 1u);

  fetcher_->release();
  ASSERT_TRUE(memory_.drain_until([this] { return !shown().empty(); }));
  background.join();
  EXPECT_THAT(shown()[0], IsNotification(ready_notification("0.1.6")));
}

// 0.1.6 is already waiting when the feed offers a 0.1.7 that must be refused. Each case spoils one
// thing and leaves the rest valid, so a pass means that this one check refused it. The refusal
// must leave 0.1.6 ready to install.
TEST_F(UpdatesStateTest, EachRefusedDownloadIsReportedAndKeepsWhatWaited) {
  const std::string bytes = release_bytes("0.1.7");
  const std::string good = signer_->sign(bytes, "version:0.1.7");
  std::string flipped_bytes = bytes;
  flipped_bytes[3] ^= 0x01;
  std::string flipped_comment = good;
  // The searched text is 18 characters long, so +21 lands on the fourth character of the comment
  // itself: in "version:0.1.7" the "s" becomes "r". The rest of the signature text stays as
  // signed.
  flipped_comment[good.find("\ntrusted comment: ") + 21] ^= 0x01;
  ReleaseSigner stranger;
  // `signature` and `url` go into the feed; `artefact` changes what the fetcher answers, and when
  // empty leaves the good bytes in place. The http case serves the right bytes and the 500 case
  // carries them too, so the address and the status alone cause those refusals.
  struct Case {
    const char* name;
    std::string signature;
    std::string url;
    std::function<void(UpdatesStateTest&)> artefact;
  } cases[] = {
      {"a flipped byte of the release", good, release_url("0.1.7"),
       [&](UpdatesStateTest& t) { t.fetcher_->answer(release_url("0.1.7"), 200, flipped_bytes); }},
      {"a flipped byte of the trusted comment", flipped_comment, release_url("0.1.7"), {}},
      {"another key", stranger.sign(bytes, "version:0.1.7"), release_url("0.1.7"), {}},
      {"a comment naming 0.1.5", signer_->sign(bytes, "version:0.1.5"), release_url("0.1.7"), {}},
      {"a comment naming no version", signer_->sign(bytes, "signed release"), release_url("0.1.7"), {}},
      {"an http address", good, "http://updates.test/tovlane-0.1.7",
       [&](UpdatesStateTest& t) { t.fetcher_->answer("http://updates.test/tovlane-0.1.7", 200, bytes); }},
      {"a failed download", good, release_url("0.1.7"),
       [&](UpdatesStateTest& t) { t.fetcher_->answer(release_url("0.1.7"), 500, bytes); }},
      {"a refused download", good, release_url("0.1.7"),
       [&](UpdatesStateTest& t) { t.fetcher_->forget(release_url("0.1.7")); }},
  };
  start_updates();
  publish("0.1.6");
  check(app(), false);
  ASSERT_EQ(ready_version(updates()), "0.1.6");

  for (const Case& c : cases) {
    // Puts the good bytes back before every case. Otherwise the flipped bytes of the first case
    // would still be served in the second, which would then fail for the wrong reason. `artefact`
    // has to run after this line to take effect.
    fetcher_->answer(release_url("0.1.7"), 200, bytes);
    publish("0.1.7", c.signature, c.url);
    if (c.artefact) c.artefact(*this);
    const std::size_t before = events().size();
    check(app(), true);
    ASSERT_EQ(events().size(), before + 1) << c.name;
    // The event names the refused version, not the one that goes on waiting.
    EXPECT_EQ(events().back(), UsageEvent::update_failed("0.1.7", UpdateStage::download)) << c.name;
    EXPECT_EQ(ready_version(updates()), "0.1.6") << c.name;
    EXPECT_THAT(shown().back(), IsNotification(kCouldNotCheck)) << c.name;
    expect_item("Restart to update to Tovlane 0.1.6");
  }
}

TEST_F(UpdatesStateTest, TheMenuChecksWhenNothingWaitsAndInstallsWhenSomethingDoes) {
  start_updates();
  publish("0.1.6");
  menu_clicked(app());  // returns at once; the check runs on its own thread
  ASSERT_TRUE(memory_.drain_until([this] { return !shown().empty(); }));
  EXPECT_THAT(shown()[0], IsNotification(ready_notification("0.1.6")));
  // The item's text is awaited on its own, so the test assumes no order between it and the
  // notification.
  ASSERT_TRUE(memory_.drain_until([this] { return item_->text() == "Restart to update to Tovlane 0.1.6"; }));

  struct stat before {};
  ASSERT_EQ(::stat(target_.c_str(), &before), 0);
  menu_clicked(app());
  EXPECT_EQ(target_bytes(), release_bytes("0.1.6"));
  struct stat after {};
  ASSERT_EQ(::stat(target_.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0750u);
  // A new inode shows that the file was replaced and not rewritten in place; Linux refuses to open
  // a running executable for writing.
  EXPECT_NE(after.st_ino, before.st_ino);
  ASSERT_EQ(restarter_->targets(), std::vector<std::filesystem::path>{target_});
  EXPECT_EQ(restarter_->lock_was_free(), std::vector<bool>{true}) << "restarted only after the lock was released";
  EXPECT_TRUE(events().empty());
}

// The kept bytes must survive a failed install, since the second click has nothing else to install
// from: no check runs between the two clicks.
TEST_F(UpdatesStateTest, AFailedInstallIsReportedKeepsTheUpdateAndTheNextClickRetries) {
  start_updates();
  publish("0.1.6");
  check(app(), false);
  // A folder where the executable should be: the rename cannot replace it.
  std::filesystem::remove(target_);
  std::filesystem::create_directory(target_);

  menu_clicked(app());
  EXPECT_EQ(events(), std::vector<UsageEvent>{UsageEvent::update_failed("0.1.6", UpdateStage::install)});
  EXPECT_THAT(shown().back(), IsNotification(kInstallFailed));
  EXPECT_EQ(ready_version(updates()), "0.1.6");
  expect_item("Restart to update to Tovlane 0.1.6");
  EXPECT_TRUE(restarter_->targets().empty());
  // The one entry is the folder standing in for the executable; a leftover temporary file would
  // make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1) << "no temporary file is left";

  std::filesystem::remove(target_);
  menu_clicked(app());
  EXPECT_EQ(target_bytes(), release_bytes("0.1.6"));
  EXPECT_EQ(restarter_->targets().size(), 1u);
}

// The new file is in place once installed: a restart that then fails is
// no failed install, and the next click only restarts.
TEST_F(UpdatesStateTest, ARestartThatFailsAfterAGoodInstallSaysSoAndTheNextClickOnlyRestarts) {
  start_updates();
  publish("0.1.6");
  check(app(), false);
  restarter_->fail_restarts();

  menu_clicked(app());
  EXPECT_EQ(target_bytes(), release_bytes("0.1.6"));
  // The restarter notes failed attempts as well: one target after this click, two after the
  // notification's action below.
  EXPECT_EQ(restarter_->targets().size(), 1u);
  EXPECT_TRUE(events().empty()) << "the install did not fail";
  EXPECT_THAT(shown().back(), IsNotification(kRestartFailed));
  EXPECT_EQ(ready_version(updates()), "0.1.6");
  expect_item("Restart to update to Tovlane 0.1.6");

  struct stat installed {};
  ASSERT_EQ(::stat(target_.c_str(), &installed), 0);
  // The notification's action takes up the same waiting update as the menu item. As `installed` is
  // already set, it goes straight to the restart; a second install would show as another inode.
  EXPECT_TRUE(notifier_->perform("restart"));
  struct stat after {};
  ASSERT_EQ(::stat(target_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, installed.st_ino) << "installed again";
  EXPECT_EQ(restarter_->targets().size(), 2u);
  EXPECT_TRUE(events().empty());
}

// Stands in for execv: looks at the data folder at the moment the process
// would be replaced, then fails as a failed execv does.
class FailingProbeRestarter : public Restarter {
 public:
  explicit FailingProbeRestarter(std::function<void()> probe) : probe_(std::move(probe)) {}
  // The probe runs before the error is returned, so it sees the files as a new program would find
  // them. As this always fails, control comes back to the caller, which then has to open the list
  // again.
  Expected<void, std::string> restart(const std::filesystem::path&) override {
    probe_();
    return fail(std::string("could not start the new version: Permission denied"));
  }

 private:
  std::function<void()> probe_;
};

TEST_F(UpdatesStateTest, TheListIsClosedWhileTheProcessIsReplacedAndOpenAgainWhenThatFails) {
  const std::string database = (folder_ / "tovlane.db").string();
  auto store = store::Store::open(database, std::make_shared<store::MemoryCredentialStore>());
  ASSERT_TRUE(store.ok()) << store.error();
  auto list = std::make_shared<PoisonableMutex<ListFacade>>(facade_over(std::move(*store)));
  app().state().manage(std::make_shared<Lists>(Lists{list}));
  ASSERT_TRUE(list->lock().value()->add("Milk", std::nullopt, true, std::nullopt).ok());
  // Precondition for the probe: SQLite keeps the "-wal" file while the database is open in that
  // mode. Were it missing already, its absence during the restart would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(database + "-wal"));

  std::vector<bool> log_seen;
  auto with = platform();
  // Set before start_updates, because `Updates` takes the platform as a pointer to const.
  with->restarter = std::make_shared<FailingProbeRestarter>(
      [&] { log_seen.push_back(std::filesystem::exists(database + "-wal")); });
  start_updates(with);
  publish("0.1.6");
  check(app(), false);
  menu_clicked(app());

  // Closing folds the write-ahead log into the file and removes it, as at quitting.
  EXPECT_EQ(log_seen, std::vector<bool>{false}) << "the new program would start over an open database";
  EXPECT_THAT(shown().back(), IsNotification(kRestartFailed));
  // The lock is taken through the pointer made before the click, so the reopened list must sit in
  // the same shared object. Two visible items mean "Milk" survived the closing and "Bread" was
  // stored after it.
  auto held = list->lock();
  ASSERT_TRUE(held.ok());
  EXPECT_TRUE((*held)->add("Bread", std::nullopt, true, std::nullopt).ok()) << "the app goes on with its list";
  EXPECT_EQ((*held)->visible().value().items.size(), 2u);
}

TEST_F(UpdatesStateTest, KeptBytesAreCheckedAgainBeforeInstall) {
  start_updates();
  publish("0.1.6");
  check(app(), false);
  {
    // The block ends the lock before menu_clicked, which needs the same mutex on this thread and
    // would otherwise wait for itself.
    auto slot = updates().ready.lock();
    (**slot)->bytes[0] ^= 0x01;
  }
  menu_clicked(app());
  EXPECT_EQ(target_bytes(), "old executable");
  // The stage is `install`, although the fault is in the bytes: the download had already passed
  // its own check.
  EXPECT_EQ(events(), std::vector<UsageEvent>{UsageEvent::update_failed("0.1.6", UpdateStage::install)});
  EXPECT_TRUE(restarter_->targets().empty());
}

TEST_F(UpdatesStateTest, NotificationActionsInstallOnlyWhatWaits) {
  start_updates();
  EXPECT_TRUE(notifier_->perform("tap"));  // nothing waits: nothing happens
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(restarter_->targets().empty());

  publish("0.1.6");
  check(app(), false);
  EXPECT_TRUE(notifier_->perform("dismissed"));
  EXPECT_TRUE(restarter_->targets().empty());
  EXPECT_TRUE(notifier_->perform("tap"));
  EXPECT_EQ(restarter_->targets().size(), 1u);
  // The test's restarter returns, so the update still waits after the tap and a further action
  // restarts once more.
  EXPECT_TRUE(notifier_->perform("restart"));
  EXPECT_EQ(restarter_->targets().size(), 2u);
}

TEST_F(UpdatesStateTest, TheUpdateThreadWaitsThirtySecondsThenSixHoursAfterEachCheck) {
  std::mutex mutex;
  std::vector<std::string> steps;
  // Shared with the sleep function, so the promise lives as long as the update thread can still
  // touch it.
  auto done = std::make_shared<std::promise<void>>();
  start_updates(platform([&, done](std::chrono::seconds delay) {
    std::lock_guard hold(mutex);
    steps.push_back("sleep " + std::to_string(delay.count()) + " after " +
                    std::to_string(fetcher_->requests().size()) + " checks");
    // The first two waits return true and a check follows each; the third returns false and ends
    // the thread. That gives three steps around two checks, and with a 404 feed each check makes
    // one request, so the request count is the check count.
    if (steps.size() < 3) return true;
    done->set_value();
    return false;
  }));
  fetcher_->answer(testing::kFeedUrl, 404, "");
  // Background checks change nothing on the item; the main thread still
  // carries their changes.
  auto finished = done->get_future();
  // Polls with a zero wait, so this thread keeps draining main-thread work until the third wait is
  // reached.
  ASSERT_TRUE(memory_.drain_until([&] { return finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  std::lock_guard hold(mutex);
  EXPECT_EQ(steps, (std::vector<std::string>{"sleep 30 after 0 checks", "sleep 21600 after 1 checks",
                                             "sleep 21600 after 2 checks"}));
  EXPECT_TRUE(shown().empty());
}

}  // namespace
}  // namespace tovlane::desktop::updates
