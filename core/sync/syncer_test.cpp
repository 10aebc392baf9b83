// The sync engine against the loopback peer: batches, the end of the push
// phase, token renewal and refresh, signing out on a refused refresh, the
// server's holds, and failures that make no request.
#include "core/sync/syncer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/random.h"
#include "core/store/memory_credential_store.h"
#include "core/store/testing/scratch.h"
#include "core/sync/local_state.h"
#include "core/sync/testing/peer_device.h"
#include "test_peer/identity_service.h"
#include "test_peer/peer.h"

namespace tovlane {
namespace {

using namespace std::chrono_literals;
using test_peer::LoggedRequest;
using test_peer::Peer;
using test_peer::Reply;

// The top-level command ids of a push body, in order.
std::vector<std::string> pushed_ids(const std::string& body) {
  // The quote directly before id keeps keys such as "commandId" from matching; the group captures
  // the 36 characters of the id.
  static const std::regex id(R"re("id":"([0-9a-f-]{36})")re");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(body.begin(), body.end(), id); it != std::sregex_iterator();
       ++it) {
    ids.push_back((*it)[1]);
  }
  return ids;
}

// Builds the answer of a server that applied each id at version 1, in the order given. No ids give
// an empty results array, which is still valid JSON.
std::string results_for(const std::vector<std::string>& ids) {
  std::string body = R"({"results":[)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) body += ",";
    body += R"({"commandId":")" + ids[i] + R"(","outcome":"applied","version":1})";
  }
  return body + "]}";
}

class SyncerTest : public ::testing::Test {
 protected:
  // Each step needs the one before: the client takes its address and CA file from the running
  // peer, and the syncer is built on the client. A failed assertion returns early and leaves the
  // later members empty.
  void SetUp() override {
    auto started = Peer::start();
    ASSERT_TRUE(started) << started.error();
    peer_ = std::move(started).value();
    http_.emplace(sync::testing::peer_client(peer_->base(), peer_->ca_file().string()));
    list_ = sync::testing::open_list(dir_.file("tovlane.db"), credentials_, utc_, random_);
    ASSERT_TRUE(list_);
    syncer_.emplace(*http_, utc_, monotonic_);
  }

  // Signs in at the peer and stores the session, its access token valid for
  // `lifetime` seconds.
  model::Session sign_in(std::int64_t lifetime = 3600) {
    // Set before signing in, because the peer puts the lifetime into the tokens it issues. It
    // stays in force for tokens issued later, refreshed ones included.
    peer_->identity().set_expires_in(lifetime);
    const model::Session session = sync::testing::signed_in_session(*peer_, "ann@example.com", utc_->now());
    EXPECT_TRUE(facade().store_session(session).ok());
    return session;
  }
  Tovlane& facade() { return *list_->lock().value(); }
  void queue(int count) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(facade().add("Item " + std::to_string(i), std::nullopt, true, std::nullopt).ok());
    }
  }
  // Counts the commands still to be pushed. Answered commands that wait for the pull to confirm
  // them stay in pending_commands but are not counted here. The limit of 1000 is above the largest
  // queue in these tests, 250.
  std::size_t unsent() {
    return sync::commands_to_push(facade(), 1000).value().size();
  }
  std::size_t requests(const char* method, const char* path) {
    return peer_->log().matching(method, path).size();
  }

  // The order of the members matters, as they are destroyed from the last to the first: the syncer
  // goes before the list and the client it uses, the list before its scratch directory, and the
  // peer last.
  std::unique_ptr<Peer> peer_;
  store::testing::ScratchDir dir_;
  std::shared_ptr<store::MemoryCredentialStore> credentials_ =
      std::make_shared<store::MemoryCredentialStore>();
  // Both clocks move only when a test advances them, so token lifetimes and holds can be checked
  // to the second.
  std::shared_ptr<ManualClock> utc_ =
      std::make_shared<ManualClock>(Timestamp::from_unix(1741006800, 0));
  std::shared_ptr<ManualMonotonicClock> monotonic_ = std::make_shared<ManualMonotonicClock>();
  std::shared_ptr<SeededRandom> random_ = std::make_shared<SeededRandom>(5);
  std::optional<sync::Http> http_;
  std::unique_ptr<ListLock> list_;
  std::optional<Syncer> syncer_;
};

TEST_F(SyncerTest, PushesInBatchesOfAHundredUntilABatchIsEmpty) {
  sign_in();
  queue(150);
  auto synced = syncer_->sync(*list_);
  ASSERT_TRUE(synced.ok()) << synced.error();
  EXPECT_EQ(synced->pushed, 150u);
  // The device's own changes come back in the pull, and that is what takes the commands off the
  // pending queue.
  EXPECT_EQ(synced->pulled, 150u);
  const auto pushes = peer_->log().matching("POST", "/sync/commands");
  // 150 commands make one batch of 100 and one of 50; the empty batch after them makes no request.
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_EQ(pushed_ids(pushes[0].body).size(), 100u);
  EXPECT_EQ(pushed_ids(pushes[1].body).size(), 50u);
  EXPECT_EQ(unsent(), 0u);
  EXPECT_EQ(facade().store().pending_commands().value().size(), 0u) << "all confirmed by the pull";
}

TEST_F(SyncerTest, AnAnswerThatLeavesCommandsUnansweredEndsThePushPhase) {
  // `left` is what stays unsent out of 150: with 99 of the first 100 answered, 150 - 99 = 51; with
  // no known id answered, all 150.
  const struct {
    const char* why;
    std::function<std::vector<std::string>(std::vector<std::string>)> answered;
    std::size_t left;
  } cases[] = {
      {"99 results for 100", [](auto ids) { ids.pop_back(); return ids; }, 51},
      {"results naming none of the batch",
       [](auto ids) {
         for (auto& id : ids) id = "00000000-0000-4000-8000-00000000dead";
         return ids;
       },
       150},
  };
  sign_in();
  queue(150);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    peer_->log().clear();
    const std::size_t before = unsent();
    peer_->script("POST", "/sync/commands", [&](const LoggedRequest& request) {
      return Reply::json(200, results_for(c.answered(pushed_ids(request.body))));
    });
    auto synced = syncer_->sync(*list_);
    ASSERT_TRUE(synced.ok()) << synced.error();
    // Commands are left, yet no second batch goes out. In the second case the same 100 would
    // otherwise be sent over and over.
    EXPECT_EQ(requests("POST", "/sync/commands"), 1u);
    EXPECT_EQ(before - unsent(), 150 - c.left);
    // Fills the queue up to 150 again, so each case starts alike: 99 new commands after the first
    // case.
    queue(150 - unsent());
  }
}

// From the second batch on, a batch goes out while the answers to the one
// before it are recorded. Whatever then happens, the queue ends as a push of
// one batch at a time leaves it.
TEST_F(SyncerTest, ASecondBatchThatFailsLeavesTheFirstRecordedAndTheRestUnsent) {
  const struct {
    const char* why;
    Reply second;
  } cases[] = {
      {"a server error", Reply::json(500, "{}")},
      {"a wait", Reply::json(429, "{}").header("Retry-After", "30")},
      {"an unreadable answer", Reply::json(200, R"({"results":7})")},
  };
  sign_in();
  queue(250);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Outlasts the 30 second hold that the "a wait" case leaves behind; while it lasts, the next
    // sync would fail without a request.
    monotonic_->advance(30s);
    peer_->log().clear();
    int pushes = 0;
    peer_->script("POST", "/sync/commands", [&](const LoggedRequest& request) {
      return ++pushes == 1 ? Reply::json(200, results_for(pushed_ids(request.body))) : c.second;
    });
    auto failed = syncer_->sync(*list_);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().is<SyncError::ServerFailure>()) << failed.error();
    const auto sent = peer_->log().matching("POST", "/sync/commands");
    // The third batch, the last 50 of the 250, is not tried after the failure.
    ASSERT_EQ(sent.size(), 2u);
    std::vector<std::string> recorded;
    const std::vector<model::PendingCommand> queued = facade().store().pending_commands().value();
    for (const model::PendingCommand& command : queued) {
      if (command.applied_version) recorded.push_back(command.id.to_string());
    }
    // Makes sure that end() - 100 below stays inside the vector.
    ASSERT_GE(recorded.size(), 100u);
    // Commands recorded in earlier rounds can still be in the queue, so only the last 100 are
    // compared with this round's first batch.
    EXPECT_EQ(std::vector(recorded.end() - 100, recorded.end()), pushed_ids(sent[0].body));
    EXPECT_EQ(unsent(), 150u);
    // Back to 250 for the next case: 150 unsent and 100 new.
    queue(100);
  }
}

TEST_F(SyncerTest, ASecondBatchRefusedForItsTokenGoesAgainAfterARefresh) {
  sign_in();
  queue(150);
  int pushes = 0;
  peer_->script("POST", "/sync/commands", [&](const LoggedRequest& request) {
    // Only the second push is refused, so the requests are the first 100, the refused 50, and the
    // same 50 again.
    return ++pushes == 2 ? Reply::json(401, "{}") : Reply::json(200, results_for(pushed_ids(request.body)));
  });
  auto synced = syncer_->sync(*list_);
  ASSERT_TRUE(synced.ok()) << synced.error();
  EXPECT_EQ(synced->pushed, 150u);
  EXPECT_EQ(requests("POST", "/auth/refresh"), 1u);
  const auto sent = peer_->log().matching("POST", "/sync/commands");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(pushed_ids(sent[1].body).size(), 50u);
  // The retry repeats the refused body unchanged and differs in its token; the queue is not read
  // anew for it.
  EXPECT_EQ(sent[1].body, sent[2].body);
  EXPECT_NE(sent[1].header("Authorization"), sent[2].header("Authorization"));
  EXPECT_EQ(unsent(), 0u);
}

TEST_F(SyncerTest, AnswersThatCannotBeRecordedLeaveTheirBatchAndTheNextUnsent) {
  sign_in();
  queue(250);
  // Only the first batch's answers fail to be recorded.
  auto refuse = facade().store().prepare(
      "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF applied_version ON pending_commands "
      "WHEN OLD.seq = (SELECT MIN(seq) FROM pending_commands) BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The trigger fires only for the row with the lowest seq, which is in the first batch. It is
  // temporary, so it exists on this connection alone.
  ASSERT_TRUE(refuse.ok() && refuse->run().ok());
  auto failed = syncer_->sync(*list_);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is<SyncError::StoreFailure>()) << failed.error();
  // One refused row keeps the whole batch of 100 unsent, not just itself, and the batch after it
  // as well.
  EXPECT_EQ(unsent(), 250u);

  ASSERT_TRUE(facade().store().prepare("DROP TRIGGER temp.refuse")->run().ok());
  auto synced = syncer_->sync(*list_);
  ASSERT_TRUE(synced.ok()) << synced.error();
  // The peer has already seen commands from the failed sync. Sending them again does no harm: all
  // 250 count as pushed and the pull confirms them.
  EXPECT_EQ(synced->pushed, 250u);
  EXPECT_EQ(facade().store().pending_commands().value().size(), 0u) << "all confirmed by the pull";
}

// The batch after the first is read with it; an edit made while the first
// is out makes the push read the queue again, so that the command queued
// goes in the same batch as with a push of one batch at a time.
TEST_F(SyncerTest, ACommandQueuedWhileABatchIsOutJoinsTheNextBatch) {
  sign_in();
  queue(150);
  int pushes = 0;
  peer_->script("POST", "/sync/commands", [&](const LoggedRequest& request) {
    // Runs while the first push still waits for its answer, so the new command enters the queue
    // between the two batches.
    if (++pushes == 1) EXPECT_TRUE(facade().add("Queued meanwhile", std::nullopt, true, std::nullopt).ok());
    return Reply::json(200, results_for(pushed_ids(request.body)));
  });
  auto synced = syncer_->sync(*list_);
  ASSERT_TRUE(synced.ok()) << synced.error();
  EXPECT_EQ(synced->pushed, 151u);
  const auto sent = peer_->log().matching("POST", "/sync/commands");
  ASSERT_EQ(sent.size(), 2u);
  const std::vector<std::string> second = pushed_ids(sent[1].body);
  // The 50 commands left from the queue and the one added meanwhile.
  ASSERT_EQ(second.size(), 51u);
  // The script answers in place of the peer, so the pull does not confirm these commands and the
  // added one is still last in the queue.
  EXPECT_EQ(second.back(), facade().store().pending_commands().value().back().id.to_string());
}

TEST_F(SyncerTest, ARejectedTokenIsRefreshedOnceAndTheRequestRetried) {
  const model::Session session = sign_in();
  queue(1);
  // The stored token has not expired by the clock, so the device learns that it is invalid only
  // from the peer's 401.
  peer_->identity().revoke_access_token(session.access_token);
  auto synced = syncer_->sync(*list_);
  ASSERT_TRUE(synced.ok()) << synced.error();
  EXPECT_EQ(requests("POST", "/auth/refresh"), 1u);
  // The refused push and its retry.
  EXPECT_EQ(requests("POST", "/sync/commands"), 2u);
  EXPECT_NE(facade().session().value()->access_token, session.access_token);

  // Refused again after the refresh: the second 401 ends the sync.
  queue(1);
  peer_->log().clear();
  // This script refuses the new token too. One refresh and two pushes show that the retry is not
  // repeated without end.
  peer_->script("POST", "/sync/commands", Reply::json(401, "{}"));
  auto refused = syncer_->sync(*list_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            sync::ServerError{sync::ServerError::Unauthorised{}}.message());
  EXPECT_EQ(requests("POST", "/auth/refresh"), 1u);
  EXPECT_EQ(requests("POST", "/sync/commands"), 2u);
}

TEST_F(SyncerTest, ATokenAnotherThreadRefreshedIsUsedWithoutARefresh) {
  const model::Session session = sign_in();
  // renew is given the token that was refused. The stored one differs from it, so it has been
  // replaced already and is returned without asking the server.
  auto token = syncer_->renew(*list_, "an-older-token");
  ASSERT_TRUE(token.ok()) << token.error();
  EXPECT_EQ(*token, session.access_token);
  EXPECT_EQ(requests("POST", "/auth/refresh"), 0u);
}

TEST_F(SyncerTest, ARefusedRefreshSignsOutAndKeepsTheList) {
  // A lifetime of 0 makes the sync refresh before its first push, and the unknown refresh token
  // makes the peer refuse that.
  model::Session session = sign_in(0);
  session.refresh_token = "no-longer-known";
  ASSERT_TRUE(facade().store_session(session).ok());
  queue(2);
  // Gives the sign-out a cursor to clear; without this row the check for an empty cursor below
  // would prove nothing.
  ASSERT_TRUE(facade().store().prepare("INSERT INTO sync_state VALUES ('cursor', 5)")->run().ok());

  auto synced = syncer_->sync(*list_);
  ASSERT_FALSE(synced.ok());
  EXPECT_TRUE(synced.error().is<SyncError::NotSignedIn>()) << synced.error();
  EXPECT_EQ(facade().session().value(), std::nullopt);
  EXPECT_EQ(facade().store().cursor().value(), std::nullopt);
  EXPECT_EQ(unsent(), 2u);
  // The list still knows its account after the session is gone, and the unsent commands are kept
  // with it.
  EXPECT_EQ(facade().list_account().value()->email, "ann@example.com");
  EXPECT_EQ(requests("POST", "/auth/logout"), 0u);
}

TEST_F(SyncerTest, TwoThreadsNeedingARefreshMakeOne) {
  sign_in(0);
  peer_->identity().set_expires_in(3600);  // the refreshed token lasts
  std::string tokens[2];
  // Either thread may come first. The other then finds the renewed token in the store and uses it.
  std::thread other([&] { tokens[1] = syncer_->access_token(*list_).value(); });
  tokens[0] = syncer_->access_token(*list_).value();
  other.join();
  EXPECT_EQ(tokens[0], tokens[1]);
  EXPECT_EQ(requests("POST", "/auth/refresh"), 1u);
}

TEST_F(SyncerTest, AnAccessTokenIsRefreshedWithLessThan120SecondsLeft) {
  const struct {
    std::int64_t lifetime;
    std::size_t refreshes;
  } cases[] = {{120, 0}, {119, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lifetime);
    peer_->log().clear();
    const model::Session session = sign_in(c.lifetime);
    auto token = syncer_->access_token(*list_);
    ASSERT_TRUE(token.ok()) << token.error();
    EXPECT_EQ(requests("POST", "/auth/refresh"), c.refreshes);
    // The token is the one signed in with exactly when no refresh was made.
    EXPECT_EQ(*token == session.access_token, c.refreshes == 0);
  }
}

TEST_F(SyncerTest, AServerHoldBlocksLaterSyncsUntilItEnds) {
  sign_in();
  peer_->script("GET", "/sync/changes", Reply::json(429, "{}").header("Retry-After", "30"));
  auto first = syncer_->sync(*list_);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().message(),
            sync::ServerError{sync::ServerError::TooManyRequests{30}}.message());

  monotonic_->advance(10s);
  peer_->log().clear();
  auto held = syncer_->sync(*list_);
  ASSERT_FALSE(held.ok());
  ASSERT_TRUE(held.error().is<SyncError::ServerFailure>());
  // 10 of the 30 seconds have passed, so the error names the 20 that remain, not the server's
  // first figure.
  EXPECT_EQ(held.error().as<SyncError::ServerFailure>().error,
            (sync::ServerError{sync::ServerError::TooManyRequests{20}}));
  // The hold is checked before any request, and the changed log shows that nothing reached the
  // peer.
  EXPECT_TRUE(peer_->log().all().empty());

  // 29.000000001 seconds have now passed. The fraction of a second left is rounded up to 1, so a
  // hold still in force is not reported as 0.
  monotonic_->advance(std::chrono::nanoseconds(19'000'000'001));
  EXPECT_EQ(syncer_->check_not_held().error().as<SyncError::ServerFailure>().error,
            (sync::ServerError{sync::ServerError::TooManyRequests{1}}));
  monotonic_->advance(1s);
  EXPECT_TRUE(syncer_->check_not_held().ok());
}

TEST_F(SyncerTest, TheLongestHoldIsADay) {
  // The largest 64-bit number of seconds is cut to 86400, so an absurd Retry-After cannot block
  // syncing for longer than a day.
  ASSERT_TRUE(syncer_->hold_for(std::numeric_limits<std::uint64_t>::max()).ok());
  auto held = syncer_->check_not_held();
  ASSERT_FALSE(held.ok());
  EXPECT_EQ(held.error().as<SyncError::ServerFailure>().error,
            (sync::ServerError{sync::ServerError::TooManyRequests{86400}}));
}

TEST_F(SyncerTest, AnUnreadableAnswerChangesNothingAndTheBatchGoesAgain) {
  sign_in();
  queue(3);
  peer_->script("POST", "/sync/commands", [&](const LoggedRequest& request) {
    std::string body = results_for(pushed_ids(request.body));
    // Spoils the outcome of the first result only; the other two stay readable. That none of the
    // three is recorded shows that an answer is taken whole or not at all.
    body.replace(body.find("applied"), 7, "postponed");
    return Reply::json(200, body);
  });
  auto failed = syncer_->sync(*list_);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is<SyncError::ServerFailure>()) << failed.error();
  EXPECT_EQ(unsent(), 3u);

  // From here the peer answers for itself again. An unreadable answer sets no hold, so the next
  // sync may run at once.
  peer_->clear_script("POST", "/sync/commands");
  ASSERT_TRUE(syncer_->sync(*list_).ok());
  const auto pushes = peer_->log().matching("POST", "/sync/commands");
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_EQ(pushed_ids(pushes[0].body), pushed_ids(pushes[1].body));
  EXPECT_EQ(unsent(), 0u);
}

TEST_F(SyncerTest, APageThatPromisesMoreWithoutProgressEndsThePull) {
  sign_in();
  // The page has no items and leaves the cursor at 0, so asking again would bring the same page
  // forever. The pull stops after one request and the sync still succeeds.
  peer_->script("GET", "/sync/changes",
                Reply::json(200, R"({"items":[],"cursor":0,"hasMore":true})"));
  auto synced = syncer_->sync(*list_);
  ASSERT_TRUE(synced.ok()) << synced.error();
  EXPECT_EQ(requests("GET", "/sync/changes"), 1u);
}

TEST_F(SyncerTest, FailuresBeforeAnyRequest) {
  queue(1);
  auto signed_out = syncer_->sync(*list_);
  ASSERT_FALSE(signed_out.ok());
  EXPECT_EQ(signed_out.error().message(), "this device is not signed in");

  sign_in();
  try {
    // The guard is destroyed while the exception unwinds, which marks the list as unavailable to
    // later callers.
    auto held = list_->lock();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  auto poisoned = syncer_->sync(*list_);
  ASSERT_FALSE(poisoned.ok());
  EXPECT_EQ(poisoned.error().message(), "the list is unavailable after a failure in another thread");
  // Covers both syncs: neither the missing session nor the unavailable list let a request out.
  EXPECT_TRUE(peer_->log().all().empty());
}

}  // namespace
}  // namespace tovlane
