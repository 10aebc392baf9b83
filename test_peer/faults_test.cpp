// Faults in the built-in services' answers, as a client sees them, and the
// seed that makes random faults repeatable.
#include "test_peer/faults.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/base/json_parser.h"
#include "test_peer/identity_service.h"
#include "test_peer/sync_service.h"
#include "test_peer/test_client.h"

namespace tovlane::test_peer {
namespace {

using namespace std::chrono_literals;

// The ids are fixed, so pushing this text again repeats the same command rather than adding a
// second item.
constexpr char kPush[] =
    R"({"commands":[{"id":"c0000000-0000-4000-8000-000000000001","type":"addItem","title":"X",)"
    R"("description":null,"rank":"U","contextId":null,"itemId":"a0000000-0000-4000-8000-00000000000a"}]})";

class FaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto started = Peer::start(42);
    ASSERT_TRUE(started) << started.error();
    peer_ = std::move(started).value();
    // Signs in directly on the service, so no mail or HTTP request is needed before the test's
    // own.
    token_ = peer_->identity().sign_in("a@b.c").access_token;
    sub_ = *peer_->identity().account_for_email("a@b.c");
  }

  // The timeout is a parameter because some faults hold the answer back, and a test for those
  // shouldn't wait the full five seconds.
  httplib::Result push(std::chrono::milliseconds timeout = 5s) {
    return trusting_client(*peer_, timeout)->Post("/sync/commands", bearer(token_), kPush, "application/json");
  }
  httplib::Result pull(std::int64_t after, std::chrono::milliseconds timeout = 5s) {
    return trusting_client(*peer_, timeout)
        ->Get("/sync/changes?after=" + std::to_string(after) + "&limit=500", bearer(token_));
  }

  std::unique_ptr<Peer> peer_;
  std::string token_;
  std::string sub_;
};

// A lost answer and a body that isn't JSON both give nullopt, so callers can't tell them apart
// here.
std::optional<json::Value> parsed(const httplib::Result& response) {
  if (!response) return std::nullopt;
  auto value = json::parse(response->body);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

struct PushFaultCase {
  Fault fault;
  bool answered;              // the client gets a whole answer
  std::int64_t applied_changes;  // the server's changes afterwards
  // Null where no answer is expected, so it is tested before the call.
  std::function<void(const httplib::Response&)> check;
};

TEST_F(FaultsTest, PushFaultsAsTheClientSeesThem) {
  // The two drops look alike to the client; only the server's change count, 0 or 1, separates
  // them. Duplicate also ends at 1, because the second handling of the same command id adds no
  // change.
  const PushFaultCase cases[] = {
      {Fault::DropBeforeApplying, false, 0, nullptr},
      {Fault::DropAfterApplying, false, 1, nullptr},
      {Fault::Duplicate, true, 1,
       [](const httplib::Response& r) { EXPECT_NE(r.body.find(R"("outcome":"applied","version":1)"), std::string::npos); }},
      {Fault::ServerError, true, 0, [](const httplib::Response& r) { EXPECT_TRUE(r.status == 500 || r.status == 502 || r.status == 503); }},
      {Fault::TooManyRequests, true, 0,
       [](const httplib::Response& r) {
         EXPECT_EQ(r.status, 429);
         EXPECT_EQ(r.get_header_value("Retry-After"), "120");
       }},
      {Fault::MalformedJson, true, 1, [](const httplib::Response& r) { EXPECT_FALSE(json::parse(r.body)); }},
      {Fault::TruncatedJson, true, 1,
       [](const httplib::Response& r) {
         EXPECT_FALSE(json::parse(r.body));
         // The length matches the shortened body, so HTTP reports a whole answer and only the JSON
         // parser can notice the cut.
         EXPECT_EQ(r.get_header_value("Content-Length"), std::to_string(r.body.size()));
       }},
      {Fault::WrongTypes, true, 1, [](const httplib::Response& r) { EXPECT_NE(r.body.find(R"("commandId":7)"), std::string::npos); }},
      {Fault::UnknownOutcome, true, 1, [](const httplib::Response& r) { EXPECT_NE(r.body.find(R"("outcome":"postponed")"), std::string::npos); }},
      {Fault::VersionsOutOfOrder, true, 1, [](const httplib::Response& r) { EXPECT_NE(r.body.find(R"("version":0)"), std::string::npos); }},
      {Fault::Oversized, true, 1, [](const httplib::Response& r) { EXPECT_EQ(r.body.size(), 8388609u); }},
      {Fault::UnknownKeys, true, 1,
       [](const httplib::Response& r) {
         auto value = json::parse(r.body);
         ASSERT_TRUE(value);
         // Checks the outermost object and one inside an array, to show that the rewrite reaches
         // nested objects.
         EXPECT_NE(value->find("unknownKey"), nullptr);
         EXPECT_NE(value->find("results")->items()[0].find("unknownKey"), nullptr);
       }},
  };
  peer_->faults().set_retry_after("120");
  for (const PushFaultCase& c : cases) {
    SCOPED_TRACE(std::string(to_string(c.fault)) + "; " + peer_->faults().describe());
    auto restarted = Peer::start(42);  // a fresh server state per case
    ASSERT_TRUE(restarted);
    peer_ = std::move(restarted).value();
    peer_->faults().set_retry_after("120");
    // The old token belonged to the peer just replaced. sub_ is not read again, so the count below
    // relies on the new peer giving this email the same account id.
    token_ = peer_->identity().sign_in("a@b.c").access_token;
    peer_->faults().queue("POST", "/sync/commands", c.fault);
    auto response = push();
    EXPECT_EQ(static_cast<bool>(response), c.answered);
    if (response && c.check) c.check(*response);
    // Read on the server's side, since a client that lost its answer can't know whether the
    // command took effect.
    EXPECT_EQ(peer_->sync().last_change(sub_), c.applied_changes);
    // The fault was for one request only; a retry gets the first result.
    auto retried = parsed(push());
    ASSERT_TRUE(retried);
    // Where the fault kept the service untouched, this is the first time the command is applied;
    // elsewhere the service repeats its earlier result. The client sees "applied" both times.
    EXPECT_EQ(retried->find("results")->items()[0].find("outcome")->as_string(), "applied");
  }
}

TEST_F(FaultsTest, PullFaultsBendTheCursorAndTheWait) {
  ASSERT_TRUE(push());
  peer_->faults().queue("GET", "/sync/changes", Fault::CursorOutOfOrder);
  // The request says after=5, so the bent cursor is 4, behind where the client already was.
  auto page = parsed(pull(5));
  ASSERT_TRUE(page) << peer_->faults().describe();
  EXPECT_EQ(page->find("cursor")->number_text(), "4");

  // Ten times the client's 300 ms timeout, so the pull gives up well before the answer's head is
  // due.
  peer_->faults().set_delay(3s);
  peer_->faults().queue("GET", "/sync/changes", Fault::Delay);
  EXPECT_FALSE(pull(-1, 300ms)) << peer_->faults().describe();
  peer_->faults().queue("GET", "/sync/changes", Fault::Silence);
  EXPECT_FALSE(pull(-1, 300ms)) << peer_->faults().describe();
  // Both queued faults are used up, so the same pull now succeeds, which also shows that the peer
  // still serves others while a request is held in silence.
  EXPECT_TRUE(pull(-1)) << peer_->faults().describe();
}

TEST_F(FaultsTest, StreamFaultsCutOrSilenceTheStream) {
  peer_->faults().queue("GET", "/sync/stream", Fault::CutStream);
  // The connection closes before the chunked body's end, which httplib reports as a failed request
  // even though the stream had opened.
  EXPECT_FALSE(trusting_client(*peer_)->Get("/sync/stream", bearer(token_))) << peer_->faults().describe();

  peer_->faults().queue("GET", "/sync/stream", Fault::Silence);
  std::string received;
  // 500 ms is longer than the 200 ms heartbeat that EventStreams starts with, so an ordinary
  // stream would have written something by then.
  auto silent = trusting_client(*peer_, 500ms)->Get("/sync/stream", bearer(token_), [&](const char* d, std::size_t n) {
    received.append(d, n);
    return true;
  });
  EXPECT_FALSE(silent) << peer_->faults().describe();
  EXPECT_EQ(received, "") << "not even a heartbeat";
}

TEST_F(FaultsTest, ScriptedAnswersGetNoFaults) {
  peer_->script("GET", "/sync/changes", Reply::json(200, "{}"));
  peer_->faults().queue("GET", "/sync/changes", Fault::MalformedJson);
  // With the fault applied the body would have been "{,,{}".
  EXPECT_EQ(pull(-1)->body, "{}");
}

TEST(FaultSeedTest, OneSeedPicksTheSameFaultsAndIsNamedInTheDescription) {
  auto picks = [](std::uint64_t seed) {
    // A new object for each call, so the engine starts from the seed and no earlier draws shift
    // the result.
    Faults faults(seed);
    faults.randomly("GET", "/a", {Fault::Delay, Fault::ServerError, Fault::Silence}, 0.5);
    std::string out;
    for (int i = 0; i < 40; ++i) {
      auto fault = faults.take("GET", "/a");
      // A request without a fault is written as "-", so the comparison covers which requests were
      // hit as well as the kinds.
      out += fault ? std::string(to_string(*fault)) + "," : "-,";
    }
    return std::pair(out, faults.describe());
  };
  auto [first, description] = picks(7);
  EXPECT_EQ(first, picks(7).first);
  // The seeds are constants, so this comparison can't pass on one run and fail on the next with
  // the same library.
  EXPECT_NE(first, picks(8).first);
  EXPECT_TRUE(description.starts_with("fault seed 7;"));
  // The record names the route as well as the fault, and a match here needs at least one of the 40
  // requests to have been hit.
  EXPECT_NE(description.find("GET /a: "), std::string::npos);
  EXPECT_NE(first.find('-'), std::string::npos) << "some requests go through";
}

}  // namespace
}  // namespace tovlane::test_peer
