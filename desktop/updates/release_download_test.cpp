// The update module over HTTPS against the loopback test peer: the feed and
// the release file come over the wire, with the faults a server or the
// network can add.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "desktop/updates/https_release_fetcher.h"
#include "desktop/updates/testing/update_fixture.h"
#include "test_peer/peer.h"

namespace tovlane::desktop::updates {
namespace {

using test_peer::Framing;
using test_peer::Reply;
using testing::ReleaseSigner;
using usage::UpdateStage;
using usage::UsageEvent;

constexpr const char* kFeedPath = "/updates/linux/latest.json";
// The 20005-byte files of bytes_of() fit well under this limit, so a download refused for its size
// must come from a body made too large on purpose, such as the one of kCap + 1 = 65537 bytes
// below.
constexpr std::size_t kCap = 64 * 1024;

// A loopback port that nothing listens on: bound, then released.
std::string closed_port_url() {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so bind() picks a free one and getsockname() writes it back into
  // `address`, in network byte order. Closing the socket then leaves a port where a connection is
  // refused at once instead of timing out.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(listener);
  return "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + kFeedPath;
}

// Runs the updater with the real HttpsReleaseFetcher against a scripted peer. A test first scripts
// the feed and the file, then calls check(), then looks at notifications, menu item, usage events
// and the peer's request log.
class ReleaseDownloadTest : public testing::UpdatesTest {
 public:
  void SetUp() override {
    // The peer has to be running before the settings are filled in: feed_url() and the CA file
    // below both come from it. Without a peer `peer_` stays null, which is why the CA path falls
    // back to an empty string.
    if (needs_peer()) {
      auto started = test_peer::Peer::start();
      ASSERT_TRUE(started.ok()) << started.error();
      peer_ = std::move(started).value();
    }
    auto with = platform();
    with->settings.feed_url = feed_url();
    with->settings.max_download_bytes = kCap;
    with->fetcher = std::make_shared<HttpsReleaseFetcher>("Tovlane/0.1.5", peer_ ? peer_->ca_file().string() : "");
    start_updates(with);
  }

  // SetUp() calls these two after the object is fully built, so a derived fixture's overrides take
  // effect. One that returns false here must override feed_url() too, as the default reads
  // `peer_`.
  virtual bool needs_peer() const { return true; }
  virtual std::string feed_url() const { return peer_->base() + kFeedPath; }
  std::string path_of(const std::string& version) const { return "/tovlane-" + version; }
  // The version at the end makes each release's bytes differ, so a test can tell which one was
  // installed. "0.1.6" gives 20000 + 5 = 20005 bytes.
  std::string bytes_of(const std::string& version) const { return std::string(20000, 'x') + version; }

  // The peer's feed offers `version` at `url`, signed as given.
  void serve_feed(const std::string& version, const std::string& url, const std::string& signature) {
    // The signature text travels as Base64 because read_feed() decodes it once. Version and URL
    // are pasted into the JSON without escaping, so they must hold no quotes or backslashes.
    peer_->script("GET", kFeedPath,
                  Reply::json(200, R"({"version": ")" + version + R"(", "platforms": {")" + std::string(kPlatform) + R"(": {"url": ")" +
                                       url + R"(", "signature": ")" + ReleaseSigner::base64(signature) + R"("}}})"));
  }
  // A release the peer serves whole and correctly signed.
  void serve_release(const std::string& version) {
    // The trusted comment has to name the same version as the feed, or verify_release() refuses
    // the file even though its bytes match.
    serve_feed(version, peer_->base() + path_of(version), signer_->sign(bytes_of(version), "version:" + version));
    Reply file = Reply::json(200, bytes_of(version));
    file.content_type = "application/octet-stream";
    peer_->script("GET", path_of(version), file);
  }
  std::size_t downloads_of(const std::string& version) { return peer_->log().matching("GET", path_of(version)).size(); }

  std::unique_ptr<test_peer::Peer> peer_;
};

const Notification kUpToDate{"Tovlane is up to date", "Version 0.1.5 is the latest.", std::nullopt};
const Notification kCouldNotCheck{"Tovlane could not check for updates",
                                  "The update server did not answer. Tovlane checks again in a few hours.",
                                  std::nullopt};

MATCHER_P(Titled, title, "") { return arg.title == title; }

// 404 and 410 count as "nothing newer is offered", while 500, 401 and 429 count as a failed check.
// An equal and an older version both read as up to date.
TEST_F(ReleaseDownloadTest, TheFeedsAnswerDecidesBetweenUpToDateAndAFailedCheck) {
  struct Case {
    const char* name;
    std::function<void(ReleaseDownloadTest&)> feed;
    const Notification& expected;
  } cases[] = {
      {"0.1.5", [](ReleaseDownloadTest& t) { t.serve_release("0.1.5"); }, kUpToDate},
      {"0.1.4", [](ReleaseDownloadTest& t) { t.serve_release("0.1.4"); }, kUpToDate},
      {"404", [](ReleaseDownloadTest& t) { t.peer_->script("GET", kFeedPath, Reply::json(404, "{}")); }, kUpToDate},
      {"410", [](ReleaseDownloadTest& t) { t.peer_->script("GET", kFeedPath, Reply::empty(410)); }, kUpToDate},
      {"500", [](ReleaseDownloadTest& t) { t.peer_->script("GET", kFeedPath, Reply::json(500, "{}")); }, kCouldNotCheck},
      {"401", [](ReleaseDownloadTest& t) { t.peer_->script("GET", kFeedPath, Reply::json(401, "{}")); }, kCouldNotCheck},
      {"429", [](ReleaseDownloadTest& t) {
         t.peer_->script("GET", kFeedPath, Reply::json(429, "{}").header("Retry-After", "60"));
       }, kCouldNotCheck},
  };
  for (const Case& c : cases) {
    c.feed(*this);
    // Passing true makes the outcome show even when there is nothing to install; RefusedFeedTest
    // covers the silent form with false.
    check(app(), true);
    ASSERT_FALSE(shown().empty()) << c.name;
    EXPECT_EQ(shown().back().title, c.expected.title) << c.name;
    EXPECT_EQ(shown().back().body, c.expected.body) << c.name;
    expect_item(kCheckText);
  }
  // Both files were really on offer, so the zero shows that the updater compares versions before
  // it asks for a file. A failed check leaves no usage event either.
  EXPECT_EQ(downloads_of("0.1.5") + downloads_of("0.1.4"), 0u);
  EXPECT_TRUE(events().empty());
}

class RefusedFeedTest : public ReleaseDownloadTest {
  bool needs_peer() const override { return false; }
  std::string feed_url() const override { return closed_port_url(); }
};

TEST_F(RefusedFeedTest, ARefusedConnectionIsAFailedCheckWithoutAUsageEvent) {
  // The first check fails silently and the second one is shown, so the single notification
  // expected below belongs to the second.
  check(app(), false);
  EXPECT_TRUE(shown().empty());
  check(app(), true);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].title, kCouldNotCheck.title);
  EXPECT_TRUE(events().empty());
}

TEST_F(ReleaseDownloadTest, TheTimeOutBoundsTheWholeRequestNotEachWait) {
  using namespace std::chrono_literals;
  // In the first case the head comes after 1.8 s, within the limit, and a fresh 2 s wait for the
  // body would end only after the 3 s allowed below. In the second, ten bytes at 1.8 s each would
  // take about 18 s with no single wait ever reaching 2 s.
  constexpr auto kTimeOut = 2s;
  HttpsReleaseFetcher fetcher("Tovlane/0.1.5", peer_->ca_file().string(), kTimeOut);
  Reply late_head = Reply::json(200, std::string(1000, 'x'));
  late_head.head_delay = 1800ms;
  late_head.stall_after = 0;
  Reply drip = Reply::json(200, std::string(10, 'x'));
  drip.drip_bytes = 1;
  drip.drip_interval = 1800ms;
  struct Case {
    const char* name;
    Reply reply;
  } cases[] = {{"a head just in time, then a stall", late_head}, {"a slow drip", drip}};
  for (const Case& c : cases) {
    peer_->script("GET", "/slow", c.reply);
    const auto began = std::chrono::steady_clock::now();
    auto fetched = fetcher.get(peer_->base() + "/slow", kCap);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_FALSE(fetched.ok()) << c.name;
    // A time-out per wait would end only after a second one, near 3.6 s.
    EXPECT_LT(took, kTimeOut + 1s) << c.name << ": " << std::chrono::duration<double>(took).count() << " s";
  }
}

TEST_F(ReleaseDownloadTest, ANewerReleaseIsDownloadedOnceAndReplacedByANewerOne) {
  serve_release("0.1.6");
  check(app(), false);
  expect_item("Restart to update to Tovlane 0.1.6");
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].title, "Tovlane 0.1.6 is ready");
  EXPECT_EQ(shown()[0].action_type, "update-ready");
  const auto request = peer_->log().matching("GET", kFeedPath).at(0);
  EXPECT_EQ(request.header("User-Agent"), "Tovlane/0.1.5");

  // The feed still offers 0.1.6, which is already waiting, so neither a second download nor a
  // second notification may follow.
  check(app(), false);
  EXPECT_EQ(downloads_of("0.1.6"), 1u) << "the waiting version is not fetched again";
  EXPECT_EQ(shown().size(), 1u);

  serve_release("0.1.7");
  check(app(), false);
  EXPECT_EQ(ready_version(updates()), "0.1.7");
  expect_item("Restart to update to Tovlane 0.1.7");

  // The click installs the waiting update. The target must hold the bytes of 0.1.7, which shows
  // that the newer download took the place of 0.1.6 and not just its menu text.
  menu_clicked(app());
  EXPECT_EQ(target_bytes(), bytes_of("0.1.7"));
}

// With 0.1.6 already waiting, each case offers a 0.1.7 that must be refused. Whatever the cause,
// the result is the same: one update_failed event at the download stage, and 0.1.6 still ready to
// install.
TEST_F(ReleaseDownloadTest, EveryRefusedDownloadIsReportedAndKeepsTheWaitingUpdate) {
  serve_release("0.1.6");
  check(app(), false);
  ASSERT_EQ(ready_version(updates()), "0.1.6");

  const std::string bytes = bytes_of("0.1.7");
  const std::string good = signer_->sign(bytes, "version:0.1.7");
  std::string flipped_comment = good;
  // The newline in the search text keeps it from matching inside "untrusted comment: " on the
  // first line. It is 18 characters long, so 21 lands on the fourth character of the comment, the
  // "s" of "version", which becomes "r".
  flipped_comment[good.find("\ntrusted comment: ") + 21] ^= 0x01;
  std::string flipped_bytes = bytes;
  flipped_bytes[100] ^= 0x01;
  const std::string oversize(kCap + 1, 'y');
  ReleaseSigner stranger;
  auto file = [](std::string body) {
    Reply reply = Reply::json(200, std::move(body));
    reply.content_type = "application/octet-stream";
    return reply;
  };
  Reply chunked = file(oversize);
  // A chunked body declares no length, so the limit can be noticed only while the bytes arrive;
  // `declared` below is refused from its head alone.
  chunked.framing = Framing::Chunked;
  const std::string part = bytes.substr(0, 5000);
  Reply declared = file(oversize);  // its length is declared
  Reply truncated = file(part);
  // The peer sends 5000 bytes but promises 20005. The signature in this case is made over just
  // those 5000, so verification would accept them and only the transfer's own outcome can refuse
  // the file.
  truncated.declared_length = bytes.size();
  const Reply redirect = Reply::empty(302).header("Location", peer_->plain_base() + path_of("0.1.7"));
  struct Case {
    const char* name;
    std::string signature;
    Reply reply;
    bool plain = false;  // the feed names the plain-http listener
  } cases[] = {
      {"a flipped byte of the release", good, file(flipped_bytes)},
      {"a flipped byte of the trusted comment", flipped_comment, file(bytes)},
      {"another key", stranger.sign(bytes, "version:0.1.7"), file(bytes)},
      {"a comment naming 0.1.5", signer_->sign(bytes, "version:0.1.5"), file(bytes)},
      {"a comment naming no version", signer_->sign(bytes, "release"), file(bytes)},
      {"an http address", good, file(bytes), true},
      {"a redirect to http", good, redirect},
      // Signed whole: only the transfer can refuse these.
      {"a declared length over the cap", signer_->sign(oversize, "version:0.1.7"), declared},
      {"a chunked body over the cap", signer_->sign(oversize, "version:0.1.7"), chunked},
      {"a truncated download", signer_->sign(part, "version:0.1.7"), truncated},
  };
  for (const Case& c : cases) {
    const std::string base = c.plain ? peer_->plain_base() : peer_->base();
    serve_feed("0.1.7", base + path_of("0.1.7"), c.signature);
    peer_->script("GET", path_of("0.1.7"), c.reply);
    // Events pile up over the loop, so each case is measured against the count before it: exactly
    // one more, neither none nor a repeat.
    const std::size_t before = events().size();
    check(app(), false);
    ASSERT_EQ(events().size(), before + 1) << c.name;
    EXPECT_EQ(events().back(), UsageEvent::update_failed("0.1.7", UpdateStage::download)) << c.name;
    EXPECT_EQ(ready_version(updates()), "0.1.6") << c.name;
    expect_item("Restart to update to Tovlane 0.1.6");
  }
  // This covers both the feed's http address and the redirect to http: they must be refused before
  // a connection is opened, not after an answer has come.
  EXPECT_EQ(peer_->plain().connections(), 0u) << "nothing was asked over plain http";
}

}  // namespace
}  // namespace tovlane::desktop::updates
