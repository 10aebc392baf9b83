// The peer's transport, checked with cpp-httplib's own TLS client: what it
// answers, how it misbehaves on request, and what it logs.
#include "test_peer/peer.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "test_peer/test_client.h"

namespace tovlane::test_peer {
namespace {

using namespace std::chrono_literals;

// Upper bound for waits on other threads. A wait returns as soon as its condition holds, so only a
// failing test spends this time.
constexpr auto kWait = 10s;

// Lets each test pick a read timeout. The stall tests pass 300ms so the expected failure comes
// quickly.
class PeerTest : public PeerFixture {
 protected:
  // A client that trusts the run's CA (and nothing else) and verifies the peer.
  std::unique_ptr<httplib::SSLClient> client(std::chrono::milliseconds read_timeout = 5000ms) {
    return trusting_client(*peer_, read_timeout);
  }
};

TEST_F(PeerTest, AnswersAScriptedRouteAndLogsTheRequestAsSent) {
  peer_->script("POST", "/sync/commands", Reply::json(200, R"({"results":[]})").header("X-Extra", "yes"));
  httplib::Headers headers{{"Authorization", "Bearer abc"}, {"User-Agent", "Tovlane/0.1.0"}};
  // The log keeps this query raw. query_value then decodes "a+b%26c" to "a b&c": the plus becomes
  // a space, and %26 becomes an ampersand that does not split the pair.
  auto response = client()->Post("/sync/commands?after=-1&token=a+b%26c", headers, R"({"commands":[]})",
                                 "application/json");
  ASSERT_TRUE(response) << httplib::to_string(response.error());
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"results":[]})");
  EXPECT_EQ(response->get_header_value("X-Extra"), "yes");
  EXPECT_EQ(response->get_header_value("Content-Type"), "application/json");

  auto logged = peer_->log().all();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].method, "POST");
  EXPECT_EQ(logged[0].path, "/sync/commands");
  EXPECT_EQ(logged[0].query, "after=-1&token=a+b%26c");
  EXPECT_EQ(logged[0].query_value("token"), "a b&c");
  EXPECT_EQ(logged[0].query_value("after"), "-1");
  EXPECT_EQ(logged[0].header("authorization"), "Bearer abc");
  EXPECT_EQ(logged[0].header("Content-Type"), "application/json");
  // cpp-httplib's server adds REMOTE_ADDR to the headers it hands to handlers. The log must leave
  // it out, as the client never sent it.
  EXPECT_FALSE(logged[0].header("REMOTE_ADDR"));
  EXPECT_EQ(logged[0].body, R"({"commands":[]})");
}

TEST_F(PeerTest, UnscriptedPathsAre404AndStillLogged) {
  auto response = client()->Get("/nowhere");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(peer_->log().matching("GET", "/nowhere").size(), 1u);
}

TEST_F(PeerTest, ScriptsCanBeReplacedAndCleared) {
  int calls = 0;
  // A callable script runs for each request, so the counter shows 1 and then 2, where a fixed
  // Reply would repeat itself. It holds calls by reference.
  peer_->script("GET", "/a", [&](const LoggedRequest&) { return Reply::json(200, std::to_string(++calls)); });
  EXPECT_EQ(client()->Get("/a")->body, "1");
  EXPECT_EQ(client()->Get("/a")->body, "2");
  peer_->clear_script("GET", "/a");
  EXPECT_EQ(client()->Get("/a")->status, 404);
}

TEST_F(PeerTest, AClientWithoutTheRunsCaRefusesThePeer) {
  httplib::SSLClient stranger("127.0.0.1", port_of(peer_->base()));
  stranger.enable_server_certificate_verification(true);
  peer_->script("GET", "/a", Reply::json(200, "{}"));
  auto response = stranger.Get("/a");
  EXPECT_FALSE(response);
  // Verification fails during the TLS handshake, before an HTTP request is sent, so there is
  // nothing to log.
  EXPECT_EQ(peer_->log().size(), 0u);
}

// Trusting some test CA is not enough. This holds only if each started peer signs with a CA of its
// own.
TEST_F(PeerTest, AnotherRunsCaDoesNotVouchForThisPeer) {
  auto other = Peer::start();
  ASSERT_TRUE(other);
  httplib::SSLClient mistaken("127.0.0.1", port_of(peer_->base()));
  mistaken.set_ca_cert_path((*other)->ca_file().c_str());
  mistaken.enable_server_certificate_verification(true);
  EXPECT_FALSE(mistaken.Get("/a"));
}

struct FramingCase {
  const char* name;
  Framing framing;
  const char* expected_header;
  const char* expected_value;
};

// The 11 bytes leave in pieces of 4, 4 and 3 under each framing, and the client must join them
// into the same body. UntilClose has no length to check, so its row looks for "Connection: close".
TEST_F(PeerTest, EveryFramingDeliversTheWholeBody) {
  const FramingCase cases[] = {
      {"length", Framing::Length, "Content-Length", "11"},
      {"chunked", Framing::Chunked, "Transfer-Encoding", "chunked"},
      {"until close", Framing::UntilClose, "Connection", "close"},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = Reply::json(200, "hello world");
    reply.framing = c.framing;
    reply.drip_bytes = 4;  // forces the streamed path for every framing
    peer_->script("GET", "/body", reply);
    auto response = client()->Get("/body");
    ASSERT_TRUE(response) << httplib::to_string(response.error());
    EXPECT_EQ(response->body, "hello world");
    EXPECT_EQ(response->get_header_value(c.expected_header), c.expected_value);
  }
}

TEST_F(PeerTest, DeclaredLengthIsSentAsGivenAndAShortBodyIsCut) {
  Reply reply = Reply::json(200, "0123456789");
  reply.declared_length = 8388609;
  peer_->script("GET", "/big", reply);
  std::string length;
  // The first callback sees the head before any body byte, so the length is captured there.
  // Returning false aborts the request, which is why the response itself is not checked.
  auto response = client()->Get("/big", [&](const httplib::Response& head) {
    length = head.get_header_value("Content-Length");
    return false;  // refuse the body, as a capped client does
  }, [](const char*, std::size_t) { return true; });
  EXPECT_EQ(length, "8388609");

  // Read in full this time: 10 bytes arrive against a declared 8388609, which the client must
  // report as an error.
  auto whole = client()->Get("/big");
  EXPECT_FALSE(whole) << "a body shorter than its declared length must end in a cut";
}

TEST_F(PeerTest, FaultsCutStallAndDrip) {
  Reply cut = Reply::json(200, std::string(1000, 'x'));
  cut.cut_after = 10;
  peer_->script("GET", "/cut", cut);
  EXPECT_FALSE(client()->Get("/cut"));

  Reply late = Reply::json(200, "{}");
  late.head_delay = kForever;
  peer_->script("GET", "/late", late);
  EXPECT_FALSE(client(300ms)->Get("/late"));

  Reply stalled = Reply::json(200, std::string(1000, 'x'));
  stalled.stall_after = 100;
  peer_->script("GET", "/stalled", stalled);
  EXPECT_FALSE(client(300ms)->Get("/stalled"));

  // Each wait between pieces stays within the client's timeout.
  Reply drip = Reply::json(200, "0123456789");
  drip.drip_bytes = 2;
  drip.drip_interval = 50ms;
  peer_->script("GET", "/drip", drip);
  auto dripped = client(1000ms)->Get("/drip");
  ASSERT_TRUE(dripped);
  EXPECT_EQ(dripped->body, "0123456789");

  Reply brief = Reply::json(503, "{}");
  // A stall that ends: the body waits 50ms at byte 0, then the answer completes well inside the
  // client's default timeout.
  brief.stall_after = 0;
  brief.stall_for = 50ms;
  peer_->script("GET", "/brief", brief);
  auto answered = client()->Get("/brief");
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 503);
}

TEST_F(PeerTest, StoppingEndsStalledAnswers) {
  Reply stalled = Reply::json(200, "{}");
  stalled.head_delay = kForever;
  peer_->script("GET", "/stalled", stalled);
  // The lambda owns the client for as long as the request runs. Its 60000ms timeout is far above
  // the 10s allowed below, so only the peer's stop can end the call in time.
  std::thread caller([this, c = client(60000ms)] { c->Get("/stalled"); });
  // The request must have reached the peer before stop is called, or the test would only stop an
  // idle peer.
  ASSERT_TRUE(peer_->log().wait_for_count(1, kWait));
  auto started = std::chrono::steady_clock::now();
  peer_->stop();
  caller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST_F(PeerTest, EventStreamsCarryPokesAndNoticeAGoneClient) {
  peer_->script("GET", "/sync/stream", [this](const LoggedRequest&) { return peer_->streams().open(""); });
  std::string received;
  std::mutex received_mutex;
  std::condition_variable got;
  std::atomic<bool> hang_up{false};
  // Get does not return while the stream is open, so it needs its own thread. The receiver shares
  // received under the mutex, and returning false makes the client drop the connection.
  std::thread reader([&, c = client()] {
    c->Get("/sync/stream", [&](const char* data, std::size_t length) {
      std::lock_guard lock(received_mutex);
      received.append(data, length);
      got.notify_all();
      return !hang_up.load();
    });
  });
  ASSERT_TRUE(peer_->streams().wait_for_open("", 1, kWait));
  peer_->streams().poke("");
  {
    std::unique_lock lock(received_mutex);
    ASSERT_TRUE(got.wait_for(lock, kWait, [&] { return received.find("event: poke\n\n") != std::string::npos; }));
  }
  EXPECT_EQ(peer_->streams().open_count("other"), 0u);

  hang_up = true;  // the reader drops the connection at its next bytes (a heartbeat)
  reader.join();
  EXPECT_TRUE(peer_->streams().wait_for_disconnects("", 1, kWait));
  EXPECT_TRUE(peer_->streams().wait_for_open("", 0, kWait));
}

TEST_F(PeerTest, ClosingAStreamEndsTheBodyCleanly) {
  peer_->script("GET", "/sync/stream", [this](const LoggedRequest&) { return peer_->streams().open("acct"); });
  // Get below blocks until the body ends, so another thread has to close the stream. It pokes
  // before closing so that the finished body contains an event.
  std::thread closer([this] {
    if (peer_->streams().wait_for_open("acct", 1, kWait)) {
      peer_->streams().poke("acct");
      peer_->streams().close("acct");
    }
  });
  auto response = client()->Get("/sync/stream");
  closer.join();
  ASSERT_TRUE(response);
  EXPECT_NE(response->body.find("event: poke\n\n"), std::string::npos);
  EXPECT_EQ(response->get_header_value("Content-Type"), "text/event-stream");
}

TEST_F(PeerTest, ThePlainListenerRecordsWhatReachesIt) {
  EXPECT_EQ(peer_->plain().connections(), 0u);
  httplib::Client plain("127.0.0.1", port_of(peer_->plain_base()));
  auto response = plain.Get("/sync/changes");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 404);
  // The listener counts a connection before answering it, so the count is up to date once the
  // response is here.
  EXPECT_EQ(peer_->plain().connections(), 1u);
  EXPECT_NE(peer_->plain().received().find("GET /sync/changes"), std::string::npos);
  EXPECT_EQ(peer_->log().size(), 0u);
}

}  // namespace
}  // namespace tovlane::test_peer
