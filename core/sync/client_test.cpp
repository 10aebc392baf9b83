// The sync client's loops against the loopback peer: when the sync loop
// syncs and how long it waits, what the status and the listener see, the
// event stream's reconnects and pokes, and two devices kept in step by a poke.
#include "core/sync/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "core/base/random.h"
#include "core/sync/testing/client_fixture.h"
#include "test_peer/sync_service.h"

namespace tovlane {
namespace {

using namespace std::chrono_literals;
using testing::ClientTest;
using testing::Device;
using test_peer::Reply;

constexpr const char* kEmptyView =
    R"({"signedIn":false,"email":null,"syncing":false,"lastSynced":null,"problem":null,"listEmail":null})";

// If the view cannot be read, the test is marked as failed and "" is returned, so the missing view
// is not dereferenced and a comparison with it fails too.
std::string view_of(Client& client) {
  auto view = client.account();
  EXPECT_TRUE(view.ok()) << view.error().message;
  return view.ok() ? view->to_json() : "";
}

// The body has a fixed end, so a stream scripted this way closes once it is read. The peer's own
// streams stay open, and the tests that need one do not script the route.
Reply stream_body(std::string body) {
  Reply reply = Reply::json(200, std::move(body));
  reply.content_type = "text/event-stream";
  return reply;
}

TEST(ClientValues, DefaultTimingsAndTexts) {
  const client::Durations durations;
  // The values go by position. As the loop tests show, they are the wait after a good sync, the
  // wait after a failed one, the wait for a token, and the first and longest back-off delays.
  EXPECT_EQ(durations, (client::Durations{300s, 30s, 5s, 1s, 60s}));
  EXPECT_EQ(client::server_url(std::string("https://evil.example"), "https://api.tovlane.app"),
            "https://api.tovlane.app");
  EXPECT_EQ(client::sync_failure(SyncError{SyncError::ServerFailure{sync::ServerError{sync::ServerError::Status{500}}}}),
            "The last sync failed: the server answered 500. Tovlane tries again shortly.");
}

TEST_F(ClientTest, TheAccountViewReadsTheStoreAndTheStatus) {
  auto device = make_device();
  EXPECT_EQ(view_of(*device->client), kEmptyView);

  // A session without an address still counts as signed in. The view then has a null email, while
  // listEmail keeps the address from the sign-in just before.
  model::Session anonymous = sign_in(*device);
  anonymous.email.reset();
  ASSERT_TRUE(device->facade()->store_session(anonymous).ok());
  EXPECT_EQ(view_of(*device->client),
            R"({"signedIn":true,"email":null,"syncing":false,"lastSynced":null,"problem":null,)"
            R"("listEmail":"ann@example.com"})");

  sign_in(*device);
  (void)device->client->sync_once(300s);
  EXPECT_EQ(view_of(*device->client),
            R"({"signedIn":true,"email":"ann@example.com","syncing":false,"lastSynced":"2025-03-03T13:00:00.250Z",)"
            R"("problem":null,"listEmail":"ann@example.com"})");
}

// Holds the first read after arming until released, as a keyring waiting
// for the user to unlock it.
class PausingCredentials final : public store::CredentialStore {
 public:
  // Holds the actual secret. Writes and erases go straight to it without pausing, so a session
  // change can finish while a read is held back.
  store::MemoryCredentialStore inner;
  // Atomic because the test thread sets it and the thread building the view takes it.
  std::atomic<bool> armed{false};
  // A promise can be fulfilled only once, so one object serves a single pause and each case makes
  // a new one.
  std::promise<void> read_done;
  std::promise<void> release;

  // The value is taken before the pause, so what the caller receives after the release is older
  // than a change made in between. That stale value is what the test needs.
  Expected<std::optional<std::string>, store::CredentialError> read() override {
    auto value = inner.read();
    // Tests and disarms in one step, before the test is told of the read. Reads made by the
    // session change itself therefore pass through; if they paused too, the release would never
    // come.
    if (armed.exchange(false)) {
      read_done.set_value();
      release.get_future().wait();
    }
    return value;
  }
  Expected<Unit, store::CredentialError> write(std::string_view secret) override { return inner.write(secret); }
  Expected<Unit, store::CredentialError> erase() override { return inner.erase(); }
};

// The view is built while the credential store is read without the list
// lock: a session change completed meanwhile must show, not the item read
// before it.
TEST_F(ClientTest, TheAccountViewShowsASessionChangeMadeWhileTheCredentialStoreWasRead) {
  // The two changes take different routes: signing out goes through the client, while the sign-in
  // is stored through the list without the client knowing. Each case makes use of one of the two
  // arguments.
  const struct {
    const char* change;
    bool signed_in_before;
    std::function<void(Client&, ListLock&)> make;
    bool signed_in_after;
  } cases[] = {
      {"a sign-out", true, [](Client& client, ListLock&) { ASSERT_TRUE(client.sign_out().ok()); }, false},
      {"a sign-in", false,
       [this](Client&, ListLock& list) {
         const test_peer::IssuedTokens issued = peer_->identity().sign_in("bob@example.com");
         ASSERT_TRUE(list.lock().value()->store_session(model::Session::from_tokens(
             model::Tokens{issued.access_token, issued.refresh_token, issued.expires_in}, utc_->now())).ok());
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    store::testing::ScratchDir dir;
    // The test keeps its own share of the credentials, because it has to arm and release them
    // after the store has been given them.
    auto credentials = std::make_shared<PausingCredentials>();
    auto store = store::Store::open(dir.file("tovlane.db"), credentials);
    ASSERT_TRUE(store.ok()) << store.error();
    auto list = std::make_shared<ListLock>(Tovlane::with_store(std::move(*store), utc_, std::make_shared<SeededRandom>(11)));
    Client client(list, http_, dir.path(), "computer");
    if (c.signed_in_before) {
      const test_peer::IssuedTokens issued = peer_->identity().sign_in("ann@example.com");
      ASSERT_TRUE(list->lock().value()->store_session(model::Session::from_tokens(
          model::Tokens{issued.access_token, issued.refresh_token, issued.expires_in}, utc_->now())).ok());
    }

    // Armed only now, after the set-up. A read during the steps above would otherwise pause with
    // nobody there to release it.
    credentials->armed = true;
    // Runs on its own thread because the call blocks inside the read. The async policy is needed:
    // a deferred call would not start before get(), and the wait on the next line would never end.
    auto view = std::async(std::launch::async, [&] { return client.account(); });
    // From here on the view holds the old secret and is paused, so the change on the next line
    // falls between its read and its result.
    credentials->read_done.get_future().wait();
    c.make(client, *list);
    credentials->release.set_value();
    auto built = view.get();
    ASSERT_TRUE(built.ok()) << built.error().message;
    EXPECT_EQ(built->signed_in, c.signed_in_after) << built->to_json();
  }
}

TEST_F(ClientTest, ASignedOutPassContactsNothingAndTellsNobody) {
  auto device = make_device();
  // 123 ms is none of the client's own durations, so getting it back shows that a signed-out pass
  // returns the wait it was given.
  EXPECT_EQ(device->client->sync_once(123ms), 123ms);
  EXPECT_EQ(device->client->sync_once(300s), 300s);
  EXPECT_TRUE(peer_->log().all().empty());
  EXPECT_TRUE(device->listener->events().empty());
  EXPECT_EQ(view_of(*device->client), kEmptyView);
}

TEST_F(ClientTest, TheListenerHearsOfTheSyncAndOfWhatItChanged) {
  auto device = make_device();
  bool syncing_seen = false;
  // The event is already in the list when the hook runs, so a size of 1 means the first call. The
  // hook reads the account view from inside the callback, so the client must be able to answer
  // account() while it is telling its listener.
  device->listener->hook = [&](const std::string& event) {
    if (event == "account" && device->listener->events().size() == 1) {
      syncing_seen = view_of(*device->client).find(R"("syncing":true)") != std::string::npos;
    }
  };
  sign_in(*device);
  EXPECT_EQ(device->client->sync_once(300s), 300s);
  EXPECT_EQ(device->listener->events(), (std::vector<std::string>{"account", "account"})) << "nothing moved";
  EXPECT_TRUE(syncing_seen) << "the first call comes while the sync runs";

  device->listener->hook = nullptr;
  device->listener->clear();
  ASSERT_TRUE(device->facade()->add("Buy milk", std::nullopt, true, std::nullopt).ok());
  EXPECT_EQ(device->client->sync_once(300s), 300s);
  // The pushed item adds a "list" event between the two "account" events that mark the start and
  // the end of the sync.
  EXPECT_EQ(device->listener->events(), (std::vector<std::string>{"account", "list", "account"}));
}

TEST_F(ClientTest, AFailedSyncShowsItsCauseKeepsTheLastSuccessAndRetriesSooner) {
  auto device = make_device();
  sign_in(*device);
  ASSERT_EQ(device->client->sync_once(300s), 300s);
  const std::string synced_at = R"("lastSynced":"2025-03-03T13:00:00.250Z")";

  peer_->script("GET", "/sync/changes", Reply::json(500, "{}"));
  // The clock moves on so that a failed sync that wrongly updated lastSynced would show a time
  // other than 13:00:00.250.
  utc_->advance_seconds(60);
  // The 300 s passed in is replaced by the shorter wait that follows a failure.
  EXPECT_EQ(device->client->sync_once(300s), 30s);
  const std::string view = view_of(*device->client);
  EXPECT_NE(view.find(synced_at), std::string::npos) << view;
  EXPECT_NE(view.find(R"("problem":"The last sync failed: the server answered 500. Tovlane tries again shortly.")"),
            std::string::npos)
      << view;

  // A sync that finds itself signed out clears both and waits the long way.
  peer_->clear_script("GET", "/sync/changes");
  // The token is due, so the sync tries to refresh it first. The 401 to that refresh is what makes
  // it find itself signed out.
  peer_->script("POST", "/auth/refresh", Reply::json(401, "{}"));
  sign_in(*device, "ann@example.com", 60);  // due for a refresh
  // Passes in the short wait left by the failure above. Getting 300 s back shows that the loop
  // does not go on at the retry pace once it is signed out.
  EXPECT_EQ(device->client->sync_once(30s), 300s);
  EXPECT_EQ(view_of(*device->client),
            R"({"signedIn":false,"email":null,"syncing":false,"lastSynced":null,"problem":null,)"
            R"("listEmail":"ann@example.com"})");
}

TEST_F(ClientTest, WakeUpsAreAFlagNotACount) {
  auto device = make_device();
  Client& client = *device->client;
  // This one is never raised, so a true result below comes from the wake-up flag.
  const Stop stop;
  // The hour is deliberate: if the flag were not set, the test would visibly hang instead of
  // passing after a short wait.
  EXPECT_TRUE(client.wait_for_wake(1h, stop)) << "a new client's first wait returns at once";
  client.wake();
  client.wake();
  client.wake();
  EXPECT_TRUE(client.wait_for_wake(1h, stop));
  // Short because this wait is expected to run out: the wait before it took the flag, and with it
  // all three wake-ups.
  EXPECT_FALSE(client.wait_for_wake(20ms, stop)) << "three wake-ups make one sync";

  // A wake-up while a sync runs leaves the flag for the next wait.
  sign_in(*device);
  // Sets the flag at every listener call, so also while the sync is still running. If sync_once
  // cleared the flag on its way out, the check below would fail.
  device->listener->hook = [&](const std::string&) { client.wake(); };
  (void)client.sync_once(300s);
  EXPECT_TRUE(client.wait_for_wake(0ms, stop));
}

TEST_F(ClientTest, TheSyncLoopSyncsAtOnceAndOnceMoreForAWakeUpDuringASync) {
  // With an hour between syncs, a second sync within the test can only come from the wake-up.
  auto device = make_device(client::Durations{1h, 1h, 5s, 1s, 60s});
  sign_in(*device);
  Stop stop;
  Client& client = *device->client;
  // A sync that changes nothing tells the listener twice, at its start and at its end. Calls 1 and
  // 2 therefore belong to the first sync, and 3 and 4 to the second.
  device->listener->hook = [&](const std::string&) {
    const std::size_t calls = device->listener->events().size();
    if (calls == 1) client.wake();  // during the first sync
    if (calls == 4) {               // the end of the second
      // Stop is raised before the wake-up, so that the loop finds it raised when the wake-up ends
      // its wait.
      stop.raise();
      client.wake();
    }
  };
  std::thread loop([&] { client.run_syncs(stop); });
  const bool two_syncs = device->listener->wait_for(4, 20s);
  // If the fourth call never came, the hook has not stopped the loop. Without these two calls the
  // join would wait for up to an hour.
  if (!two_syncs) {
    stop.raise();
    client.wake();
  }
  loop.join();
  // Checked only after the join. A failed ASSERT returns at once, and destroying a thread that is
  // still joinable ends the whole program.
  ASSERT_TRUE(two_syncs);
  EXPECT_EQ(requests("GET", "/sync/changes"), 2u);
  EXPECT_EQ(device->listener->events().size(), 4u);
}

TEST_F(ClientTest, TheStreamLoopWaitsForATokenWithoutTouchingTheDelays) {
  auto device = make_device();
  client::Reconnect reconnect(1s, 60s);
  const Stop stop;
  SeededRandom random(1);
  (void)reconnect.next_wait(random);
  (void)reconnect.next_wait(random);
  // With no session there is no token, so the pass returns the 5 s token wait. The two draws above
  // took the delay from 1 s to 2 s to 4 s, and it must still be 4 s afterwards.
  EXPECT_EQ(device->client->listen_once(reconnect, stop), 5s);
  EXPECT_EQ(reconnect.current(), 4s);
  EXPECT_EQ(requests("GET", "/sync/stream"), 0u);
}

TEST_F(ClientTest, TheStreamLoopRetriesFailedConnectionsWithJitteredDoublingDelays) {
  auto device = make_device();
  sign_in(*device);
  client::Reconnect reconnect(1s, 60s);
  const Stop stop;
  (void)device->client->wait_for_wake(0ms, stop);  // the first-pass flag

  peer_->script("GET", "/sync/stream", Reply::json(503, "{}"));
  const auto first = device->client->listen_once(reconnect, stop);
  ASSERT_TRUE(first);
  // The jitter only lengthens the wait, by up to a fifth: a delay of 1 s gives between 1 s and 1.2
  // s. The delay for the next failure has by then doubled to 2 s.
  EXPECT_GE(*first, 1s);
  EXPECT_LE(*first, 1200ms);
  EXPECT_EQ(reconnect.current(), 2s);
  EXPECT_FALSE(device->client->wait_for_wake(0ms, stop)) << "a failed connection wakes nobody";

  peer_->script("GET", "/sync/stream", Reply::json(429, "{}").header("Retry-After", "120"));
  const auto held = device->client->listen_once(reconnect, stop);
  ASSERT_TRUE(held);
  EXPECT_GE(*held, 120s) << "a 429 waits at least its Retry-After";
  // The doubling goes on from 2 s to 4 s although Retry-After decided the length of this wait.
  EXPECT_EQ(reconnect.current(), 4s);
}

TEST_F(ClientTest, AStreamThatEndsAtOnceWakesTheSyncButDoesNotRestartTheDelays) {
  auto device = make_device();
  sign_in(*device);
  client::Reconnect reconnect(1s, 60s);
  // Two draws bring the delay to 4 s. A restart would then be plain to see, as a wait of 1 to 1.2
  // s instead of 4 to 4.8 s.
  SeededRandom random(1);
  (void)reconnect.next_wait(random);
  (void)reconnect.next_wait(random);
  const Stop stop;
  (void)device->client->wait_for_wake(0ms, stop);  // the first-pass flag

  // In an event stream a line that begins with a colon is a comment. The connection opens and ends
  // without an event, so it counts as made but brings no poke.
  peer_->script("GET", "/sync/stream", stream_body(": hello\n\n"));
  const auto wait = device->client->listen_once(reconnect, stop);
  ASSERT_TRUE(wait);
  EXPECT_GE(*wait, 4s);
  EXPECT_LE(*wait, 4800ms);
  EXPECT_TRUE(device->client->wait_for_wake(0ms, stop)) << "the connection itself wakes the sync";
  EXPECT_TRUE(device->listener->events().empty());
}

TEST_F(ClientTest, EachPokeIsHeardAndThenWakesTheSyncAndRestartsTheDelays) {
  auto device = make_device();
  sign_in(*device);
  Client& client = *device->client;
  client::Reconnect reconnect(1s, 60s);
  SeededRandom random(1);
  // Four draws take the delay through 2, 4 and 8 s to 16 s, so the wait of 1 to 1.2 s at the end
  // can only come from a restart.
  for (int i = 0; i < 4; ++i) (void)reconnect.next_wait(random);
  const Stop stop;
  std::vector<bool> flag_at_poke;
  // The zero wait takes the flag as well as reading it. Each entry therefore covers only the
  // wake-ups since the previous poke, and the check after the pass sees only the last one.
  device->listener->hook = [&](const std::string&) { flag_at_poke.push_back(client.wait_for_wake(0ms, stop)); };

  peer_->script("GET", "/sync/stream", stream_body("event: poke\n\nevent: poke\n\n"));
  const auto wait = client.listen_once(reconnect, stop);
  ASSERT_TRUE(wait);
  EXPECT_EQ(device->listener->events(), (std::vector<std::string>{"poked", "poked"}));
  EXPECT_EQ(flag_at_poke, (std::vector<bool>{true, true}))
      << "at the first poke the connection's wake-up, at the second the first poke's";
  EXPECT_TRUE(client.wait_for_wake(0ms, stop)) << "the last poke woke the sync after telling the listener";
  EXPECT_GE(*wait, 1s);
  EXPECT_LE(*wait, 1200ms);
}

TEST_F(ClientTest, TheStreamLoopEndsWhenStoppedWhileReading) {
  auto device = make_device();
  sign_in(*device);
  client::Reconnect reconnect(1s, 60s);
  Stop stop;
  // Raised while the first poke is being handled. The second is already in the same body but must
  // not reach the listener, and the pass returns no wait, which tells the loop to end.
  device->listener->hook = [&](const std::string&) { stop.raise(); };
  peer_->script("GET", "/sync/stream", stream_body("event: poke\n\nevent: poke\n\n"));
  EXPECT_EQ(device->client->listen_once(reconnect, stop), std::nullopt);
  EXPECT_EQ(device->listener->events().size(), 1u);
}

// The stream belongs to the session it was opened with: adopting another
// account's session ends it at once and the loop listens for that account
// instead; signing out ends it for good.
TEST_F(ClientTest, TheStreamFollowsEveryChangeOfTheStoredSession) {
  // The short token wait and back-off let the loop react within milliseconds. The sync durations
  // play no part, since only the stream loop runs here.
  auto device = make_device(client::Durations{1h, 1h, 20ms, 20ms, 1s});
  sign_in(*device, "ann@example.com");
  Stop stop;
  std::thread loop([&] { device->client->listen(stop); });
  test_peer::EventStreams& streams = peer_->streams();
  const std::string ann = *peer_->identity().account_for_email("ann@example.com");
  // Results are kept in flags and asserted after the join, so a failure cannot leave the thread
  // running. Each later step depends on the earlier flags, which saves waiting another 20 s for
  // something that can no longer happen.
  const bool ann_open = streams.wait_for_open(ann, 1, 20s);

  adopt(*device, "bob@example.com");
  const std::string bob = *peer_->identity().account_for_email("bob@example.com");
  const bool moved = ann_open && streams.wait_for_open(ann, 0, 20s) && streams.wait_for_open(bob, 1, 20s);
  // Cleared so that the one event awaited below is the poke, not something left from the change of
  // account.
  device->listener->clear();
  if (moved) streams.poke(bob);
  const bool heard = moved && device->listener->wait_for(1, 20s);

  EXPECT_TRUE(device->client->sign_out().ok());
  const bool closed = heard && streams.wait_for_open(bob, 0, 20s);
  const std::size_t connections = requests("GET", "/sync/stream");
  std::this_thread::sleep_for(200ms);  // ten passes of the signed-out loop
  // Stop comes first, so that the loop does not connect again when stopping the peer ends whatever
  // stream may still be open.
  stop.raise();
  peer_->stop();
  loop.join();

  ASSERT_TRUE(ann_open);
  ASSERT_TRUE(moved) << "the stream stayed on the earlier account";
  EXPECT_TRUE(heard);
  EXPECT_TRUE(closed) << "the stream outlived the sign-out";
  // One connection for Ann and one for Bob: moving to the other account takes a single reconnect.
  EXPECT_EQ(connections, 2u);
  EXPECT_EQ(requests("GET", "/sync/stream"), connections) << "signed out, nothing connects";
}

// A refresh stores new tokens of the account the stream listens for: the
// stream stays, so tokens due for refresh as soon as they arrive cannot make
// the stream and the sync it wakes refresh each other in a loop.
TEST_F(ClientTest, ARefreshOfTheSameAccountKeepsTheStreamOpen) {
  auto device = make_device(client::Durations{1h, 1h, 20ms, 20ms, 1s});
  sign_in(*device, "ann@example.com", 60);
  Stop stop;
  std::thread loop([&] { device->client->listen(stop); });
  const std::string ann = *peer_->identity().account_for_email("ann@example.com");
  const bool open = peer_->streams().wait_for_open(ann, 1, 20s);

  // Counted once the stream is open, because the stream loop may itself have refreshed the due
  // token before connecting. Only the sync's own refresh is to be measured.
  const std::size_t refreshes_before = requests("POST", "/auth/refresh");
  if (open) (void)device->client->sync_once(300s);
  const std::size_t sync_refreshes = requests("POST", "/auth/refresh") - refreshes_before;
  device->listener->clear();
  // Sent after the refresh. Hearing it while the connection count is still 1 shows that the first
  // stream is the one still being read.
  if (open) peer_->streams().poke(ann);
  const bool heard = open && device->listener->wait_for(1, 20s);
  const std::size_t connections = requests("GET", "/sync/stream");
  stop.raise();
  peer_->stop();
  loop.join();

  ASSERT_TRUE(open);
  EXPECT_EQ(sync_refreshes, 1u) << "the sync found its token due and refreshed it";
  EXPECT_TRUE(heard) << "the poke after the refresh was not heard";
  EXPECT_EQ(connections, 1u) << "the refresh ended the stream";
}

// A stream ended by an account change (another account, a sign-out) is
// followed by the back-off's wait, never by an immediate reconnect.
TEST_F(ClientTest, AStreamEndedByAnAccountChangeWaitsTheBackOff) {
  const struct {
    const char* change;
    std::function<void(Device&)> make;
  } cases[] = {
      {"another account", [this](Device& device) { sign_in(device, "bob@example.com"); }},
      {"sign-out", [](Device& device) { EXPECT_TRUE(device.client->sign_out().ok()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    auto device = make_device();
    sign_in(*device, "ann@example.com");
    const std::string ann = *peer_->identity().account_for_email("ann@example.com");
    client::Reconnect reconnect(1s, 60s);
    const Stop stop;
    // The pass blocks while the stream is open, so it runs on its own thread and the session is
    // changed from this one.
    auto pass = std::async(std::launch::async, [&] { return device->client->listen_once(reconnect, stop); });
    // The change has to wait for the open stream; made earlier, it would not test a stream being
    // ended.
    ASSERT_TRUE(peer_->streams().wait_for_open(ann, 1, 20s));
    c.make(*device);
    const std::optional<client::Duration> wait = pass.get();
    ASSERT_TRUE(wait);
    // This is the first back-off delay of 1 s with its jitter. A wait of zero would mean an
    // immediate reconnect.
    EXPECT_GE(*wait, 1s);
    EXPECT_LE(*wait, 1200ms);
    // The next case waits for one open stream of the same account. A stream left over from this
    // case would satisfy that wait too early.
    ASSERT_TRUE(peer_->streams().wait_for_open(ann, 0, 20s));
  }
}

// Two devices signed in to one account, each running both loops. The sync
// loops wait an hour between syncs, so only a poke can carry the change.
TEST_F(ClientTest, AnEditOnOneDeviceReachesTheOtherThroughAPoke) {
  const client::Durations durations{1h, 1h, 20ms, 20ms, 1s};
  auto a = make_device(durations);
  auto b = make_device(durations);
  sign_in(*a);
  sign_in(*b);
  const std::string sub = *peer_->identity().account_for_email("ann@example.com");
  Stop stop;
  std::vector<std::thread> loops;
  // The device pointer is captured by value because it changes with each turn of the loop. Stop is
  // shared by reference among all four threads, so it has to outlive them, which the joins below
  // make sure of.
  for (Device* device : {a.get(), b.get()}) {
    loops.emplace_back([&stop, device] { device->client->run_syncs(stop); });
    loops.emplace_back([&stop, device] { device->client->listen(stop); });
  }
  // Both devices are signed in to the same account, so the peer counts two streams under one id.
  // The edit waits for both, since a poke sent before B is connected could miss it.
  const bool both_listening = peer_->streams().wait_for_open(sub, 2, 20s);
  // Both first syncs are done once each has told its listener twice.
  const bool first_syncs = a->listener->wait_for(2, 20s) && b->listener->wait_for(2, 20s);

  if (both_listening && first_syncs) {
    ASSERT_TRUE(a->facade()->add("From A", std::nullopt, true, std::nullopt).ok());
    // A's loop would otherwise sleep for up to an hour before pushing the item.
    a->client->wake();
  }
  // B's first syncs may be two (one for the sign-in, one as its stream
  // opens), the second after A's push: the item can come with it, before the
  // poke. Either way the poke reaches B.
  const auto poked = [&] {
    const auto heard = b->listener->events();
    return std::find(heard.begin(), heard.end(), "poked") != heard.end();
  };
  bool arrived = false;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Ends when both the item and the poke have been seen, in either order, or after 20 s. If the
  // set-up failed it is skipped, and the assertions after the joins report why.
  while (both_listening && first_syncs && !(arrived && poked()) && std::chrono::steady_clock::now() < deadline) {
    // The count is taken before the list is read. An event that arrives between the two makes the
    // wait below return at once instead of being missed.
    std::size_t seen = b->listener->events().size();
    if (!arrived) {
      auto items = b->facade()->visible();
      // A failed read counts as not yet arrived and is tried again on the next turn.
      arrived = items.ok() && !items->items.empty();
    }
    // Waits for one more event than was seen, but for at most 1 s, so the list is looked at again
    // even if no event comes.
    if (!arrived || !poked()) (void)b->listener->wait_for(seen + 1, 1s);
  }
  // Raised before the wake-ups: a sync loop woken first could find nothing to stop it and go back
  // to its hour-long wait, and the joins would hang.
  stop.raise();
  a->client->wake();
  b->client->wake();
  peer_->stop();  // ends the open streams
  for (std::thread& loop : loops) loop.join();

  ASSERT_TRUE(both_listening);
  ASSERT_TRUE(first_syncs);
  ASSERT_TRUE(arrived);
  // Reading the first item relies on the assertion just above, which has shown that the list is
  // not empty.
  EXPECT_EQ(b->facade()->visible().value().items.begin()->second.title, "From A");
  EXPECT_TRUE(poked());
}

}  // namespace
}  // namespace tovlane
