// Usage posts over the wire, against the loopback HTTPS peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include <unistd.h>

#include "desktop/app/commands.h"
#include "desktop/commands/account_commands.h"
#include "desktop/commands/testing/unreachable_server.h"
#include "desktop/framework/testing/memory_app.h"
#include "desktop/state/open_list.h"
#include "desktop/usage/curl_poster.h"
#include "desktop/usage/sharing.h"
#include "desktop/usage/usage.h"
#include "desktop/usage/usage_body.h"
#include "desktop/usage/user_agent.h"
#include "test_peer/peer.h"

namespace tovlane::desktop::usage {
namespace {

using namespace std::chrono_literals;
using Kind = UsageEvent::Kind;

const Origin kOrigin{kWebsite, "app.tovlane", "0.1.5"};
const Device kDevice{"en-GB", "1512x982"};

// Each test gets its own app, peer and folder. Events go in through record, pass Sharing and the
// curl sender, and are read back from the peer's log with posts(). The app is built with the
// fixture and the peer in SetUp, so a test must call start_sharing itself before recording
// anything it expects to arrive.
class UsagePeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = test_peer::Peer::start();
    ASSERT_TRUE(started.ok()) << started.error();
    peer_ = std::move(started).value();
    // The process id keeps test processes running side by side out of each other's folder. Tests
    // within one process reuse the name, so TearDown has to remove it.
    folder_ = std::filesystem::temp_directory_path() / ("tovlane-usage-peer-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }

  void TearDown() override {
    // The app first: its sender cancels a post in flight and ends.
    memory_.reset();
    peer_->stop();
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The path added here must stay the same as the one posts() filters on and the tests script
  // replies for.
  PostOptions post_options(const std::string& base) {
    return PostOptions{base + "/r/e", user_agent("0.1.5"), peer_->ca_file().string()};
  }

  // Registers Sharing, sharing on, with the real sender aimed at `base`.
  void start_sharing(const std::string& base) {
    // One flag is shared by the sender's predicate and by Sharing, so a change made through
    // Sharing is what the sender reads at its next check. The lambda holds its own shared pointer,
    // which keeps the flag alive for as long as the predicate exists.
    auto enabled = std::make_shared<std::atomic<bool>>(true);
    auto sender = curl_sender(post_options(base), [enabled] { return enabled->load(); });
    ASSERT_TRUE(sender.ok()) << sender.error();
    app().state().manage(std::make_shared<Sharing>(*sender, enabled, kOrigin));
  }

  std::vector<test_peer::LoggedRequest> posts() { return peer_->log().matching("POST", "/r/e"); }

  App& app() { return memory_->app; }

  std::unique_ptr<test_peer::Peer> peer_;
  std::filesystem::path folder_;
  // Held by pointer so that TearDown can destroy the app while the peer is still running and the
  // folder still exists.
  std::unique_ptr<desktop::testing::MemoryApp> memory_ = std::make_unique<desktop::testing::MemoryApp>();
};

TEST_F(UsagePeerTest, EachEventArrivesWithItsExactBodyAndOnlyOurHeaders) {
  start_sharing(peer_->base());
  const std::vector<UsageEvent> events = {
      UsageEvent::of(Kind::AppLaunched),     UsageEvent::of(Kind::DailyUse),
      UsageEvent::of(Kind::WheelOpened),     UsageEvent::of(Kind::ItemSnoozed),
      UsageEvent::of(Kind::NoteAdded),       UsageEvent::of(Kind::NextActionAdded),
      UsageEvent::of(Kind::ContextSwitched), UsageEvent::of(Kind::UpdateInstalled),
      UsageEvent::update_failed("0.2.0", UpdateStage::install),
  };
  // The first before the device is known: it goes without language and screen.
  record(app(), events[0]);
  // Events recorded from here on carry language and screen.
  app().state().state<Sharing>().device.fill(kDevice);
  for (const UsageEvent& event : events) record(app(), event);
  // The first event is recorded twice, so nine events make 9 + 1 = 10 posts. The wait is needed
  // because recording returns before the post has been made.
  ASSERT_TRUE(peer_->log().wait_for_count(events.size() + 1, 10'000ms));

  const auto arrived = posts();
  ASSERT_EQ(arrived.size(), events.size() + 1);
  // Spelled out in full, so the wire form is pinned without going through usage_body, which the
  // loop below relies on.
  EXPECT_EQ(arrived[0].body,
            R"({"type":"event","payload":{"website":"5e8c1a47-90d3-4b6e-8f21-c7a6d0e9b314","hostname":"app.tovlane",)"
            R"("url":"/","name":"app-launched","data":{"version":"0.1.5"}}})");
  // arrived[0] is the early post, so events[0] is compared with arrived[1] and the last event with
  // arrived[9]. This counts on posts arriving in the order they were recorded.
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(arrived[i + 1].body, usage_body(events[i], kOrigin, kDevice)) << i;
  }
  for (const test_peer::LoggedRequest& request : arrived) {
    // A set compared for equality fails on any additional header, such as the Accept header curl
    // adds by default. Names are lower-cased first because HTTP header names ignore case.
    std::set<std::string> names;
    for (const auto& [name, value] : request.headers) {
      std::string lower = name;
      // Taking unsigned char keeps the argument in tolower's valid range; a negative char would be
      // undefined behaviour.
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      names.insert(lower);
    }
    // Ours, and what HTTP itself needs.
    EXPECT_EQ(names, (std::set<std::string>{"content-type", "user-agent", "host", "content-length"}));
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("user-agent"), user_agent("0.1.5"));
  }
}

TEST_F(UsagePeerTest, NothingGoesToAnHttpAddressDirectlyOrThroughARedirect) {
  // A 307 asks the client to repeat the same method and body at the new address, so a client that
  // followed it would send the whole post in plain text.
  peer_->script("POST", "/r/e", test_peer::Reply::empty(307).header("Location", peer_->plain_base() + "/r/e"));
  const std::atomic<bool> not_cancelled{false};
  // The plain address comes first and has to be refused outright; the HTTPS one then answers with
  // the redirect. Both use a poster directly, so the posts are finished before the counts below
  // are read.
  for (const std::string& base : {peer_->plain_base(), peer_->base()}) {
    auto poster = make_curl_poster(post_options(base));
    ASSERT_TRUE(poster.ok()) << poster.error();
    (*poster)->post(usage_body(UsageEvent::of(Kind::DailyUse), kOrigin, kDevice), not_cancelled);
  }
  EXPECT_EQ(posts().size(), 1u);  // the redirecting answer only
  // Counting connections as well as bytes also catches a client that connects to the plain port
  // and then sends nothing.
  EXPECT_EQ(peer_->plain().connections(), 0u);
  EXPECT_EQ(peer_->plain().received(), "");
}

TEST_F(UsagePeerTest, AFailedPostIsLostAndTheNextOneStillGoes) {
  peer_->script("POST", "/r/e", test_peer::Reply::empty(500));
  start_sharing(peer_->base());
  record(app(), UsageEvent::of(Kind::NoteAdded));
  // The second event is recorded after the first post has reached the peer, which fixes the order
  // of the two.
  ASSERT_TRUE(peer_->log().wait_for_count(1, 10'000ms));
  record(app(), UsageEvent::of(Kind::ItemSnoozed));
  ASSERT_TRUE(peer_->log().wait_for_count(2, 10'000ms));
  // Posts go one after another: a retry of the first would have come between.
  const auto arrived = posts();
  ASSERT_EQ(arrived.size(), 2u);
  EXPECT_NE(arrived[0].body.find("note-added"), std::string::npos);
  EXPECT_NE(arrived[1].body.find("item-snoozed"), std::string::npos);
}

TEST_F(UsagePeerTest, AStalledEndpointHoldsUpNeitherRecordingNorTheWorkerPool) {
  test_peer::Reply stall = test_peer::Reply::empty(200);
  // The response head is held back, so the first post stays in flight until TearDown destroys the
  // app.
  stall.head_delay = test_peer::kForever;
  peer_->script("POST", "/r/e", stall);
  start_sharing(peer_->base());
  // Recording returns although every post hangs.
  for (int i = 0; i < 20; ++i) record(app(), UsageEvent::of(Kind::NoteAdded));
  // Makes sure a post is really hanging before the worker pool is tried.
  ASSERT_TRUE(peer_->log().wait_for_count(1, 10'000ms));

  // An asynchronous command still gets its answer from the worker pool.
  auto facade = memory_list_opener()(folder_ / "tovlane.db");
  ASSERT_TRUE(facade.ok()) << facade.error();
  Lists lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(facade).value())};
  // The server cannot be reached, so no real sign-in is needed: the test asks whether an answer
  // comes, not whether it is a success.
  app().state().manage<AccountClient>(sync_account_client(
      std::make_shared<Client>(lists.list, std::make_shared<desktop::testing::UnreachableServer>(), folder_, "computer")));
  CommandTable table = build_command_table();
  // An empty optional means no answer yet, which a plain bool could not tell apart from a refusal.
  std::optional<bool> answered;
  desktop::Reply reply([&answered](bool ok, std::string) { answered = ok; });
  // The handler refers to the local table and the reply to the local answered, so both must
  // outlive the call; waiting for the answer below sees to that.
  dispatch_call(app(), [&table](App& app, Call& call) { return table.invoke(app, call); },
                Call{"sign_in_with_code", {{"code", "123456"}}, "settings", reply, R"({"code":"123456"})"});
  EXPECT_TRUE(memory_->drain_until([&] { return answered.has_value(); }));
  EXPECT_EQ(posts().size(), 1u);  // one in flight, the others queued or dropped
}

}  // namespace
}  // namespace tovlane::desktop::usage
