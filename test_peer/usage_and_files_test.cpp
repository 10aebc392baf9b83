// The usage endpoint and the update feed's static artefacts.
#include "test_peer/usage_and_files.h"

#include <gtest/gtest.h>

#include "test_peer/control_api.h"
#include "test_peer/test_client.h"

namespace tovlane::test_peer {
namespace {

using UsageAndFilesTest = PeerFixture;

TEST_F(UsageAndFilesTest, TheUsageEndpointKeepsEachEventAsSentAndAnswersTheStatusSet) {
  const std::string event = R"({"event":"app-started","version":"0.1.0"})";
  auto answered = client_->Post("/r/e", {{"User-Agent", "Tovlane/0.1.0"}}, event, "application/json");
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 204);

  peer_->usage().set_status(500);
  // The new status changes the answer only: this event is logged like the first, which makes two
  // below.
  EXPECT_EQ(client_->Post("/r/e", "{}", "application/json")->status, 500);

  auto events = peer_->usage().events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].body, event);
  // Names are looked up in lower case although the header was sent as "User-Agent".
  EXPECT_EQ(events[0].header("content-type"), "application/json");
  EXPECT_EQ(events[0].header("user-agent"), "Tovlane/0.1.0");
}

TEST_F(UsageAndFilesTest, ArtefactsAreServedWholeOrWithAFault) {
  // The length is given because the first byte is NUL, which would end a plain C string at once.
  // Three escaped bytes and the seven of " binary" make 10.
  std::string archive("\x00\x01\xff binary", 10);
  peer_->files().put("/feed/tovlane.tar.gz", archive);
  auto whole = client_->Get("/feed/tovlane.tar.gz");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body, archive);
  EXPECT_EQ(whole->get_header_value("Content-Type"), "application/octet-stream");

  // A queued fault is used up by one request, so each of the next two requests gets its own.
  peer_->faults().queue("GET", "/feed/tovlane.tar.gz", Fault::DropBeforeApplying);
  EXPECT_FALSE(client_->Get("/feed/tovlane.tar.gz")) << peer_->faults().describe();
  peer_->faults().queue("GET", "/feed/tovlane.tar.gz", Fault::Oversized);
  EXPECT_EQ(client_->Get("/feed/tovlane.tar.gz")->body.size(), 8388609u) << peer_->faults().describe();
  // The log counts requests that arrived, not answers delivered: the whole, the dropped and the
  // oversized download make three.
  EXPECT_EQ(peer_->files().downloads("/feed/tovlane.tar.gz"), 3u);
  EXPECT_EQ(client_->Get("/feed/other")->status, 404);
}

TEST_F(UsageAndFilesTest, AnotherProcessPutsArtefactsAndTheUsageStatusThroughTheControlApi) {
  ControlApi control(*peer_);
  // The control routes take the control API's own token, not an account's.
  httplib::Headers authorised{{"Authorization", "Bearer " + control.token()}};
  auto put = client_->Post("/_peer/files", authorised,
                           R"({"path":"/feed.json","base64":"eyJ2ZXJzaW9uIjoiMS4wIn0=","contentType":"application/json"})",
                           "application/json");
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 204);
  auto feed = client_->Get("/feed.json");
  EXPECT_EQ(feed->body, R"({"version":"1.0"})");
  EXPECT_EQ(feed->get_header_value("Content-Type"), "application/json");
  // The token is valid here, so the 400 is due to the path.
  EXPECT_EQ(client_->Post("/_peer/files", authorised, R"({"path":"/_peer/log","base64":""})", "application/json")
                ->status, 400) << "the control routes cannot be replaced";

  // This sets the status that the usage endpoint answers with, as the next request shows.
  EXPECT_EQ(client_->Post("/_peer/usage", authorised, R"({"status":503})", "application/json")->status, 204);
  EXPECT_EQ(client_->Post("/r/e", "{}", "application/json")->status, 503);
}

}  // namespace
}  // namespace tovlane::test_peer
