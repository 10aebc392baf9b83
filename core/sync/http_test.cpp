// The client against the loopback peer: what goes over the wire, and how every
// kind of answer and misbehaviour comes back.
#include "core/sync/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "test_peer/peer.h"

namespace tovlane::sync {
namespace {

using namespace std::chrono_literals;
using test_peer::Framing;
using test_peer::LoggedRequest;
using test_peer::Peer;
using test_peer::Reply;

constexpr const char* kUserAgent = "Tovlane/0.1.5";
constexpr const char* kEmptyPage = R"({"items":[],"cursor":0,"hasMore":false})";
constexpr const char* kTokens = R"({"accessToken":"a","refreshToken":"r","expiresIn":60})";
// 8,388,608 bytes, written out here instead of taken from the client, so that a change to the
// client's limit fails the cap test.
constexpr std::uint64_t kCap = 8 * 1024 * 1024;

// A valid empty page padded with white space to exactly `size` bytes.
std::string page_of_size(std::size_t size) {
  // JSON allows white space after the value, so the padding changes the size but not the meaning.
  // A size below 39, the length of kEmptyPage, would cut the JSON itself.
  std::string body = kEmptyPage;
  body.resize(size, ' ');
  return body;
}

// Each test gets a fresh peer, so scripts and logged requests never leak from one test into the
// next.
class HttpTest : public testing::Test {
 protected:
  void SetUp() override {
    auto started = Peer::start();
    ASSERT_TRUE(started) << started.error();
    peer_ = std::move(started).value();
  }

  // A client of the peer that trusts the run's CA, with short timeouts.
  Http client(std::chrono::milliseconds request_timeout = 10s, std::chrono::milliseconds stream_timeout = 10s,
              std::string base = "") {
    // One peer plays both services, so the same base is passed for the sync and the sign-in URL. A
    // test passes its own base to add trailing slashes or to aim at the plain HTTP listener.
    if (base.empty()) base = peer_->base();
    auto http = Http::create(base, base, kUserAgent,
                             HttpOptions{peer_->ca_file().string(), request_timeout, stream_timeout});
    EXPECT_TRUE(http.ok());
    return std::move(http).value();
  }

  // ASSERT cannot be used in a function that returns a value. A wrong count is therefore recorded
  // with EXPECT, and an empty log gives an empty request instead of a read past its end.
  LoggedRequest only_request() {
    auto all = peer_->log().all();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? LoggedRequest{} : all.front();
  }

  std::unique_ptr<Peer> peer_;
};

// An unexpected success fails the test here and yields Status 0. No case expects that value, so
// the caller's own check fails too instead of reading an error that is not there.
template <class T>
ServerError error_of(const ServerResult<T>& result) {
  EXPECT_FALSE(result.ok());
  return result.ok() ? ServerError{ServerError::Status{0}} : result.error();
}

// Compares the complete set of header names, not just the expected ones, so a header that libcurl
// adds by itself, such as Accept, makes the test fail.
TEST_F(HttpTest, EachOperationSendsExactlyItsRequest) {
  peer_->script("GET", "/sync/changes", Reply::json(200, kEmptyPage));
  peer_->script("POST", "/sync/commands", Reply::json(200, R"({"results":[]})"));
  peer_->script("POST", "/auth/magic-link", Reply::empty(204));
  peer_->script("GET", "/auth/verify", Reply::json(200, kTokens));
  peer_->script("POST", "/auth/refresh", Reply::json(200, kTokens));
  peer_->script("POST", "/auth/logout", Reply::empty(200));
  peer_->script("GET", "/sync/stream", [&](const LoggedRequest&) { return peer_->streams().open("s"); });
  // Trailing slashes on the base URL change nothing.
  const Http http = client(10s, 10s, peer_->base() + "//");

  // An empty body means the request must carry none, and it also decides whether content-length
  // and content-type are expected below.
  struct Case {
    const char* name;
    std::function<bool()> call;
    const char* method;
    const char* path;
    const char* query;
    const char* body;
    bool bearer;
  } cases[] = {
      {"pull", [&] { return http.pull("acc", -1).ok(); }, "GET", "/sync/changes", "after=-1&limit=500", "", true},
      {"push", [&] { return http.push("acc", {}).ok(); }, "POST", "/sync/commands", "", R"({"commands":[]})", true},
      {"stream", [&] { return http.open_stream("acc").ok(); }, "GET", "/sync/stream", "", "", true},
      {"link", [&] { return http.request_sign_in_link(" Ada@Example.com").ok(); }, "POST", "/auth/magic-link", "",
       R"({"email":" Ada@Example.com","client":"tovlane"})", false},
      {"redeem", [&] { return http.redeem("a b&c").ok(); }, "GET", "/auth/verify", "token=a+b%26c", "", false},
      {"refresh", [&] { return http.refresh("ref").ok(); }, "POST", "/auth/refresh", "", R"({"refreshToken":"ref"})", false},
      {"revoke", [&] { return http.revoke("ref").ok(); }, "POST", "/auth/logout", "", R"({"refreshToken":"ref"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the requests of the previous case, because only_request insists on exactly one.
    peer_->log().clear();
    ASSERT_TRUE(c.call());
    const LoggedRequest request = only_request();
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.query, c.query);
    EXPECT_EQ(request.body, c.body);
    // A sorted vector, not a set, so a header sent twice shows up as a mismatch. The names are
    // lower-cased because HTTP header names ignore case.
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers) {
      std::string lower = name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      names.push_back(lower);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"host", "user-agent"};
    if (c.bearer) expected.push_back("authorization");
    if (*c.body != '\0') {
      expected.push_back("content-length");
      expected.push_back("content-type");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(request.header("User-Agent"), kUserAgent);
    if (c.bearer) EXPECT_EQ(request.header("Authorization"), "Bearer acc");
    if (*c.body != '\0') EXPECT_EQ(request.header("Content-Type"), "application/json");
  }
}

TEST_F(HttpTest, HttpsOnlyForRequestsAndRedirects) {
  // The plain listener counts connections and received bytes. The checks at the end can therefore
  // show that nothing was dialled, not merely that the calls failed.
  ASSERT_TRUE(peer_->plain().connections() == 0);
  const Http plain = client(10s, 10s, peer_->plain_base());
  EXPECT_TRUE(error_of(plain.pull("acc", 0)).is<ServerError::Network>());
  EXPECT_TRUE(error_of(plain.open_stream("acc")).is<ServerError::Network>());

  // The first hop is proper HTTPS and only its target is plain, so this covers the protocol limit
  // on redirects apart from the one on the first URL.
  peer_->script("GET", "/sync/changes",
                Reply::empty(302).header("Location", peer_->plain_base() + "/sync/changes"));
  const ServerError redirected = error_of(client().pull("acc", 0));
  EXPECT_TRUE(redirected.is<ServerError::Network>()) << redirected;
  EXPECT_EQ(peer_->plain().connections(), 0u);
  EXPECT_EQ(peer_->plain().received(), "");
}

TEST_F(HttpTest, RedirectsAreFollowedAtMostFiveTimesAndTheBearerStaysWithItsHost) {
  // The last colon is the one before the port, and the substring keeps it, so it can be put
  // straight after another host name.
  const std::string port = peer_->base().substr(peer_->base().rfind(':'));
  // "localhost" reaches the same peer under a different host name from the base, which is enough
  // for libcurl to treat it as another host and withhold the Authorization header.
  peer_->script("GET", "/sync/changes", Reply::empty(307).header("Location", "https://localhost" + port + "/moved"));
  peer_->script("GET", "/moved", Reply::json(200, kEmptyPage));
  ASSERT_TRUE(client().pull("acc", 0).ok());
  const auto moved = peer_->log().matching("GET", "/moved");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(moved[0].header("User-Agent"), kUserAgent);

  int hops = 0;
  peer_->script("GET", "/loop", [&](const LoggedRequest&) {
    return Reply::empty(302).header("Location", "/loop?n=" + std::to_string(++hops));
  });
  peer_->script("GET", "/sync/changes", Reply::empty(302).header("Location", "/loop"));
  EXPECT_TRUE(error_of(client().pull("acc", 0)).is<ServerError::Network>());
  // The redirect from /sync/changes is the first one followed and leads to the first /loop
  // request. Four more follow, making five, and the answer to the fifth asks for a sixth redirect,
  // which is refused.
  EXPECT_EQ(peer_->log().matching("GET", "/loop").size(), 5u);
}

TEST_F(HttpTest, StatusesAndRetryAfter) {
  const Http http = client();
  // The 401 has a body over the cap, so it shows that the status is judged before the size. For
  // 429, " +120 " is read as 120 and an explicit 0 is kept, while "120.5" is not a whole number
  // and falls back to 60, as a missing header does.
  struct Case {
    Reply reply;
    ServerError expected;
  } cases[] = {
      {Reply::json(401, std::string(kCap + 10, 'x')), ServerError{ServerError::Unauthorised{}}},
      {Reply::json(500, "{}"), ServerError{ServerError::Status{500}}},
      {Reply::json(404, ""), ServerError{ServerError::Status{404}}},
      {Reply::empty(429).header("Retry-After", " +120 "), ServerError{ServerError::TooManyRequests{120}}},
      {Reply::empty(429).header("Retry-After", "120.5"), ServerError{ServerError::TooManyRequests{60}}},
      {Reply::empty(429), ServerError{ServerError::TooManyRequests{60}}},
      {Reply::empty(429).header("Retry-After", "0"), ServerError{ServerError::TooManyRequests{0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.expected));
    // The same reply is scripted for a pull and for the stream, since both must map a status to
    // the same error although they read their bodies differently.
    peer_->script("GET", "/sync/changes", c.reply);
    peer_->script("GET", "/sync/stream", c.reply);
    peer_->log().clear();
    EXPECT_EQ(error_of(http.pull("acc", 0)), c.expected);
    EXPECT_EQ(error_of(http.open_stream("acc")), c.expected);
    // One request for the pull and one for the stream; a third would mean that one of them had
    // tried again.
    EXPECT_EQ(peer_->log().size(), 2u) << "no retry after a status";
  }
}

TEST_F(HttpTest, AnswersAreCappedAtEightMebibytes) {
  const Http http = client();
  // The body sent is tiny and only the declared length is over, so the refusal has to come from
  // the head.
  Reply declared_over = Reply::json(200, kEmptyPage);
  declared_over.declared_length = kCap + 1;  // refused before a byte is read
  // Chunked and until-close answers declare no length, so here the client can find the excess only
  // by counting bytes as they arrive.
  Reply chunked_over = Reply::json(200, page_of_size(kCap + 1));
  chunked_over.framing = Framing::Chunked;
  Reply unframed_over = Reply::json(200, page_of_size(kCap + 1));
  unframed_over.framing = Framing::UntilClose;
  // The limit is inclusive: 8,388,608 bytes are read and one byte more is refused.
  Reply chunked_at = Reply::json(200, page_of_size(kCap));
  chunked_at.framing = Framing::Chunked;

  struct Case {
    const char* name;
    Reply reply;
    bool read;
  } cases[] = {
      {"declared 8,388,609", declared_over, false},
      {"8,388,608 bytes", Reply::json(200, page_of_size(kCap)), true},
      {"chunked 8,388,608", chunked_at, true},
      {"chunked 8,388,609", chunked_over, false},
      {"8,388,609 until close", unframed_over, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer_->script("GET", "/sync/changes", c.reply);
    // Uses pull_page because pull would react to the first oversized answer by asking again with
    // smaller limits.
    auto page = http.pull_page("acc", 0, 500);
    if (c.read) {
      EXPECT_TRUE(page.ok()) << page.error();
    } else {
      EXPECT_EQ(error_of(page), ServerError{ServerError::ResponseTooLarge{}});
    }
  }
}

TEST_F(HttpTest, PullShrinksItsPageOnlyWhenAnAnswerIsTooLarge) {
  const Http http = client();
  // The script below captures this by reference, so assigning to it later changes the peer's
  // answers without a new script. A limit above it gets an oversized answer: with 50, a page of
  // 500 is refused and one of 50 fits.
  std::size_t fits_from = 50;
  peer_->script("GET", "/sync/changes", [&](const LoggedRequest& request) {
    const std::size_t limit = std::stoul(request.query_value("limit").value_or("0"));
    Reply reply = Reply::json(200, kEmptyPage);
    // Declaring a length over the cap is enough to trigger the refusal, without sending megabytes.
    if (limit > fits_from) reply.declared_length = kCap + 1;
    return reply;
  });
  // Returns the queries seen since the last call and clears the log, so each check below covers a
  // single pull.
  const auto limits = [&] {
    std::vector<std::string> out;
    for (const LoggedRequest& r : peer_->log().matching("GET", "/sync/changes")) {
      out.push_back(r.query);
    }
    peer_->log().clear();
    return out;
  };
  EXPECT_TRUE(http.pull("acc", 7).ok());
  EXPECT_EQ(limits(), (std::vector<std::string>{"after=7&limit=500", "after=7&limit=50"}));

  // Now no size fits, not even 1, so the pull has to go through all four sizes and then report the
  // last error.
  fits_from = 0;
  EXPECT_EQ(error_of(http.pull("acc", 7)), ServerError{ServerError::ResponseTooLarge{}});
  EXPECT_EQ(limits(), (std::vector<std::string>{"after=7&limit=500", "after=7&limit=50", "after=7&limit=5",
                                                "after=7&limit=1"}));

  // A status error is final for pull, so a single request is expected although smaller sizes
  // remain.
  peer_->script("GET", "/sync/changes", Reply::json(503, ""));
  EXPECT_EQ(error_of(http.pull("acc", 7)), ServerError{ServerError::Status{503}});
  EXPECT_EQ(limits().size(), 1u);
}

TEST_F(HttpTest, AnswersThatAreNotTheExpectedJsonAreNetworkFailures) {
  const Http http = client();
  peer_->script("POST", "/sync/commands", Reply::json(200, R"({"results":[{"commandId":null}]})"));
  // Column 26, counted from one, is where null starts in this body, so the message points at the
  // offending value.
  EXPECT_EQ(error_of(http.push("acc", {})),
            network_error("invalid type: null, expected a formatted UUID string at line 1 column 26"));
  peer_->script("GET", "/auth/verify", Reply::json(200, std::string(kTokens) + "\n x"));
  EXPECT_EQ(error_of(http.redeem("c")), network_error("trailing characters at line 2 column 2"));
  peer_->script("POST", "/auth/refresh", Reply::json(200, "{\"accessToken\":\"a\""));
  EXPECT_TRUE(error_of(http.refresh("r")).is<ServerError::Network>());

  peer_->script("POST", "/sync/commands",
                Reply::json(200, R"({"results":[{"commandId":"3f1c2a4e-8b7d-4c6f-9a1e-2b3c4d5e6f70","outcome":"applied","version":4}]})"));
  // No commands are sent, yet one result comes back and is accepted: push returns what the server
  // lists and leaves the matching to its caller.
  auto results = http.push("acc", {});
  ASSERT_TRUE(results.ok()) << results.error();
  ASSERT_EQ(results->size(), 1u);
  EXPECT_EQ((*results)[0].version, 4);
  peer_->script("GET", "/auth/verify", Reply::json(200, kTokens));
  EXPECT_EQ(http.redeem("c").value(), (model::Tokens{"a", "r", 60}));
}

TEST_F(HttpTest, WaitsAreBoundedForTheHeadAndForEachPieceOfTheBody) {
  constexpr auto kTimeout = 1s;
  const Http http = client(kTimeout);
  // The two stalls cover both kinds of wait: one never sends the head, the other sends 10 of its
  // 1000 body bytes and then goes quiet.
  Reply silent_head = Reply::json(200, kEmptyPage);
  silent_head.head_delay = test_peer::kForever;
  Reply stalled_body = Reply::json(200, page_of_size(1000));
  stalled_body.stall_after = 10;
  Reply slow_drip = Reply::json(200, page_of_size(60));
  // 60 bytes in pieces of 5 make 12 pieces, each 150 ms apart.
  slow_drip.drip_bytes = 5;
  slow_drip.drip_interval = 150ms;  // 1.8 s in all: longer than the timeout, no gap as long

  for (Reply* stall : {&silent_head, &stalled_body}) {
    peer_->script("GET", "/sync/changes", *stall);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(http.pull_page("acc", 0, 500)), network_error("Timeout was reached"));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the client waited its full timeout instead of failing early; the
    // upper one leaves 5 s of slack for a busy machine.
    EXPECT_GE(waited, kTimeout);
    EXPECT_LT(waited, kTimeout + 5s);
  }
  peer_->script("GET", "/sync/changes", slow_drip);
  // Succeeds only because the timeout starts afresh with each piece; a limit on the whole exchange
  // would end it after 1 s.
  auto page = http.pull_page("acc", 0, 500);
  EXPECT_TRUE(page.ok()) << page.error();
}

TEST_F(HttpTest, OnlyTrustedPeersAndOnlyCleanHeaderValues) {
  peer_->script("GET", "/sync/changes", Reply::json(200, kEmptyPage));
  // Default options leave ca_file empty, so the system's trust store is used. It does not hold the
  // CA of this run, and the handshake fails before a request is sent, which the empty log
  // confirms.
  auto untrusting = Http::create(peer_->base(), peer_->base(), kUserAgent, HttpOptions{});
  ASSERT_TRUE(untrusting.ok());
  const ServerError untrusted = error_of(untrusting->pull("acc", 0));
  ASSERT_TRUE(untrusted.is<ServerError::Network>());
  // The error text must not give away the address that was contacted.
  EXPECT_EQ(untrusted.as<ServerError::Network>().message.find("127.0.0.1"), std::string::npos);
  EXPECT_EQ(peer_->log().size(), 0u);

  const Http http = client();
  // A line break would end the Authorization header and start a new one; the zero byte and the DEL
  // are control characters that are refused as well. The zero byte needs the explicit length 3, or
  // the string would end at "a".
  for (const std::string& token : {std::string("a\r\nX-Injected: 1"), std::string("a\nb"),
                                   std::string("a\0b", 3), std::string("a\x7f")}) {
    EXPECT_EQ(error_of(http.pull(token, 0)), network_error("builder error"));
    EXPECT_EQ(error_of(http.open_stream(token)), network_error("builder error"));
  }
  EXPECT_EQ(peer_->log().size(), 0u);
  // The user agent is checked by create itself, so this fails without any request being made.
  EXPECT_EQ(error_of(Http::create(peer_->base(), peer_->base(), "Tovlane/1\r\n")), network_error("builder error"));
}

TEST_F(HttpTest, TheEventStreamYieldsPokesAndClosesWhenDropped) {
  // Frequent heartbeats keep bytes flowing, so the streams opened first do not run into their
  // timeout.
  peer_->streams().set_heartbeat(50ms);
  peer_->script("GET", "/sync/stream", [&](const LoggedRequest&) { return peer_->streams().open("acc"); });
  const Http http = client(10s, 10s);
  auto stream = http.open_stream("acc");
  ASSERT_TRUE(stream.ok()) << stream.error();
  ASSERT_TRUE(peer_->streams().wait_for_open("acc", 1, 10s));
  peer_->streams().poke("acc");
  EXPECT_TRUE((*stream)->next());
  peer_->streams().send("acc", "event: Poke\n\nevent: poke\ndata: x\n\n");
  EXPECT_TRUE((*stream)->next());
  // The arrow reaches the unique_ptr inside the result, so this destroys the EventStream and with
  // it the connection it owns. The peer must then notice the disconnect.
  stream->reset();
  EXPECT_TRUE(peer_->streams().wait_for_disconnects("acc", 1, 10s));
  // Waiting until no stream is open makes sure that the count of 1 awaited further down belongs to
  // the next stream.
  ASSERT_TRUE(peer_->streams().wait_for_open("acc", 0, 10s));

  // Each wait for bytes gets the whole timeout, however long the reader
  // took before it asked again.
  const Http short_waits = client(10s, 500ms);
  auto patient = short_waits.open_stream("acc");
  ASSERT_TRUE(patient.ok());
  ASSERT_TRUE(peer_->streams().wait_for_open("acc", 1, 10s));
  peer_->streams().set_heartbeat(3s);  // quiet while the reader is busy
  peer_->streams().poke("acc");
  EXPECT_TRUE((*patient)->next());
  // The second poke comes about 800 ms after the first, well past the 500 ms timeout. The next
  // call still succeeds because only the roughly 100 ms it spends waiting count against it.
  std::this_thread::sleep_for(700ms);  // the reader is busy elsewhere
  std::thread later([&] {
    std::this_thread::sleep_for(100ms);
    peer_->streams().poke("acc");
  });
  EXPECT_TRUE((*patient)->next());
  // The thread uses the peer's streams, so it is joined before this stream is closed and the
  // heartbeat changed.
  later.join();
  patient->reset();
  ASSERT_TRUE(peer_->streams().wait_for_open("acc", 0, 10s));
  peer_->streams().set_heartbeat(50ms);

  // A body that ends and a silent stream both end the iteration.
  auto closing = http.open_stream("acc");
  ASSERT_TRUE(closing.ok());
  ASSERT_TRUE(peer_->streams().wait_for_open("acc", 1, 10s));
  // The poke sent before the close must still be delivered. After that next returns false, and
  // again false when asked once more, so the end is lasting.
  peer_->streams().send("acc", "event: poke\n\n");
  peer_->streams().close("acc");
  EXPECT_TRUE((*closing)->next());
  EXPECT_FALSE((*closing)->next());
  EXPECT_FALSE((*closing)->next());
  ASSERT_TRUE(peer_->streams().wait_for_open("acc", 0, 10s));

  // Without heartbeats nothing arrives on the open stream, so the 300 ms timeout is what ends the
  // wait.
  peer_->streams().set_heartbeat(0ms);
  const Http impatient = client(10s, 300ms);
  auto silent = impatient.open_stream("acc");
  ASSERT_TRUE(silent.ok());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE((*silent)->next());
  // The lower bound tells a timeout apart from a stream that ended at once, which would return
  // false too.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

TEST_F(HttpTest, AStreamAnswerOfAnyContentTypeIsReadAsTheStream) {
  // The body holds one event and then ends, so a single poke is followed by the end of the stream.
  Reply plain = Reply::json(200, "event: poke\n\n");
  plain.content_type = "text/plain";
  peer_->script("GET", "/sync/stream", plain);
  auto stream = client().open_stream("acc");
  ASSERT_TRUE(stream.ok()) << stream.error();
  EXPECT_TRUE((*stream)->next());
  EXPECT_FALSE((*stream)->next());
}

}  // namespace
}  // namespace tovlane::sync
