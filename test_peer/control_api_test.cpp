// The executable's control API, driven in-process as another program would.
#include "test_peer/control_api.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "core/base/json_parser.h"
#include "test_peer/test_client.h"

namespace tovlane::test_peer {
namespace {

using namespace std::chrono_literals;

// ControlApi is built on the running peer inside the test process, so the requests below travel
// over HTTP while the tests can also look at the peer object directly.
class ControlApiTest : public PeerFixture {
 protected:
  void SetUp() override {
    PeerFixture::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the check keeps peer_
    // from being dereferenced when no peer started.
    if (!HasFatalFailure()) control_ = std::make_unique<ControlApi>(*peer_);
  }

  httplib::Headers authorised() const { return {{"Authorization", "Bearer " + control_->token()}}; }

  std::unique_ptr<ControlApi> control_;
};

TEST_F(ControlApiTest, RefusesRequestsWithoutTheRunsToken) {
  // Three ways to fail: no header, a wrong token, and the right token without its "Bearer "
  // prefix.
  const httplib::Headers wrong[] = {{}, {{"Authorization", "Bearer nope"}}, {{"Authorization", control_->token()}}};
  for (const auto& headers : wrong) {
    auto response = client_->Get("/_peer/log", headers);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 401);
  }
  // The same route with the right header shows that the 401s came from the token and not from a
  // missing route.
  EXPECT_EQ(client_->Get("/_peer/log", authorised())->status, 200);
}

TEST_F(ControlApiTest, ScriptsARouteAndReadsTheLogWithoutItsOwnRequests) {
  auto scripted = client_->Post(
      "/_peer/script", authorised(),
      R"({"method":"GET","path":"/sync/changes","reply":{"status":429,"headers":[["Retry-After","120"]]}})",
      "application/json");
  ASSERT_TRUE(scripted);
  EXPECT_EQ(scripted->status, 204);

  // "secret" comes from no sign-in, yet the answer is 429: the scripted reply is given without the
  // sync service's token check.
  auto answered = client_->Get("/sync/changes?after=-1&limit=500", {{"Authorization", "Bearer secret"}});
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 429);
  EXPECT_EQ(answered->get_header_value("Retry-After"), "120");

  auto log = client_->Get("/_peer/log", authorised());
  ASSERT_TRUE(log);
  auto parsed = json::parse(log->body);
  ASSERT_TRUE(parsed);
  // Three requests were made by now, but the script call and this log call are left out, which
  // leaves one entry.
  ASSERT_EQ(parsed->items().size(), 1u);
  const json::Value& entry = parsed->items()[0];
  EXPECT_EQ(entry.find("path")->as_string(), "/sync/changes");
  EXPECT_EQ(entry.find("query")->as_string(), "after=-1&limit=500");

  // A script without "reply" takes the scripted answer away again.
  EXPECT_EQ(client_->Post("/_peer/script", authorised(), R"({"method":"GET","path":"/sync/changes"})",
                          "application/json")->status, 204);
  EXPECT_EQ(client_->Get("/sync/changes")->status, 401) << "the built-in sync service answers again";
  EXPECT_EQ(client_->Post("/_peer/log/clear", authorised(), "", "application/json")->status, 204);
  EXPECT_EQ(peer_->log().size(), 0u);
}

TEST_F(ControlApiTest, ABadScriptIsRefusedWithAReason) {
  // In order: no JSON at all, no method, a status of the wrong JSON type, and an unknown framing
  // name.
  const char* bodies[] = {"not json", R"({"path":"/a"})",
                          R"({"method":"GET","path":"/a","reply":{"status":"200"}})",
                          R"({"method":"GET","path":"/a","reply":{"framing":"sideways"}})"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    auto response = client_->Post("/_peer/script", authorised(), body, "application/json");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 400);
    EXPECT_NE(response->body.find("error"), std::string::npos);
  }
}

}  // namespace
}  // namespace tovlane::test_peer
