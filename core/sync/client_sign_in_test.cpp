// Signing in and out through the client against the loopback peer: the
// link request, the three checks in their order, the texts the user reads,
// revoking tokens this device does not keep, the account change, and
// signing out locally first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "core/list/account_backup.h"
#include "core/sync/client.h"
#include "core/sync/testing/client_fixture.h"

namespace tovlane {
namespace {

using namespace std::chrono_literals;
using testing::ClientTest;
using testing::Device;
using test_peer::LoggedRequest;
using test_peer::Reply;

// Codes turned down on this computer and a code the peer refuses with a 401 share this text, so
// both paths are compared with one constant.
constexpr const char* kCodeDidNotWork = "This sign-in code did not work. Request a new link.";
constexpr const char* kNotRequested = "This computer did not ask for this sign-in link, so Tovlane did not use it.";

// Finds the token by pattern instead of parsing the JSON. A body without the field and a body with
// an empty token both give "", so a caller that needs a real token must also check that the result
// is not empty.
std::string refresh_token_in(const std::string& body) {
  static const std::regex token(R"re("refreshToken":"([^"]*)")re");
  std::smatch match;
  return std::regex_search(body, match, token) ? match[1].str() : "";
}

// Holds one device per test. The helpers look at a sign-in from two sides: what reached the peer,
// through its log and its identity records, and what this device stored, through the facade. The
// listener's events are read from the device directly.
class SignInTest : public ClientTest {
 protected:
  // This override hides the base version, so the base set-up runs only because it is called here.
  void SetUp() override {
    ClientTest::SetUp();
    device_ = make_device();
  }
  Client& client() { return *device_->client; }
  // The tests use the guard only as a temporary, so it is gone at the end of the statement, before
  // the next call on the client.
  ListLock::Guard facade() { return device_->facade(); }

  // Asks for a link through the client; the code the peer "mailed".
  std::string request_code(const std::string& email) {
    // A failed request marks the test as failed but does not end it. If the peer has no code for
    // the address the result is "", which sign_in refuses without sending anything.
    auto requested = client().request_sign_in_link(email);
    EXPECT_TRUE(requested.ok()) << requested.error().message;
    return peer_->identity().code_for(email).value_or("");
  }
  std::string link_for(const std::string& code) { return "tovlane://auth/callback?token=" + code; }
  // Gives one entry for each logout request in the peer's log, so the size counts revocations as
  // well as naming the tokens. A request without a token would still add an empty entry.
  std::vector<std::string> revoked() {
    std::vector<std::string> tokens;
    for (const LoggedRequest& request : peer_->log().matching("POST", "/auth/logout")) {
      tokens.push_back(refresh_token_in(request.body));
    }
    return tokens;
  }
  std::optional<model::SignInRequest> pending() { return facade()->sign_in_request().value(); }

  std::unique_ptr<Device> device_;
};

TEST_F(SignInTest, ALinkRequestIsSentTrimmedAndRecordedOnceAccepted) {
  ASSERT_TRUE(client().request_sign_in_link("  Ann@Example.com ").ok());
  ASSERT_EQ(peer_->identity().mailed().size(), 1u);
  // The two forms differ on purpose: the address is mailed as typed apart from the outer spaces,
  // while the stored request is also lower case, so a later comparison does not depend on
  // capitals.
  EXPECT_EQ(peer_->identity().mailed()[0].email, "Ann@Example.com");
  EXPECT_EQ(pending(), (model::SignInRequest{"ann@example.com", utc_->now()}));
  EXPECT_TRUE(device_->listener->events().empty());
}

TEST_F(SignInTest, AFailedLinkRequestSaysWhyAndRecordsNothing) {
  // With an earlier request in place, the test shows that a failure leaves the stored one alone,
  // not merely that none is written.
  ASSERT_TRUE(client().request_sign_in_link("old@example.com").ok());
  const auto earlier = pending();
  // The clock moves on so that a wrongly rewritten request would differ in its time as well as in
  // its address.
  utc_->advance_seconds(10);
  const struct {
    const char* why;
    std::optional<Reply> reply;  // none: the server cannot be reached
    const char* message;
  } cases[] = {
      {"400", Reply::json(400, "{}"), "Enter a whole email address."},
      {"429", Reply::json(429, "{}"), "The sign-in server could not send a link. Try again in a few minutes."},
      {"500", Reply::json(500, "{}"), "The sign-in server could not send a link. Try again in a few minutes."},
      {"unreachable", std::nullopt,
       "Tovlane could not reach the sign-in server. Check the connection and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::unique_ptr<Client> offline;
    Client* target = &client();
    if (c.reply) {
      peer_->script("POST", "/auth/magic-link", *c.reply);
    } else {
      // The same database, through a client whose server is gone.
      offline = std::make_unique<Client>(device_->list, unreachable_server(), device_->dir.path(), "computer");
      target = offline.get();
    }
    auto requested = target->request_sign_in_link("new@example.com");
    ASSERT_FALSE(requested.ok());
    EXPECT_EQ(requested.error().message, c.message);
    // The cases share one device, so a request recorded by mistake in one case would also show in
    // those after it.
    EXPECT_EQ(pending(), earlier);
  }
}

TEST_F(SignInTest, ACodeIsTakenOnlyForARecentRequestForTheSameAddress) {
  // Kept because the request is put back below with this exact time, and both clock settings are
  // measured from it.
  const Timestamp requested_at = utc_->now();
  const std::string code = request_code("ann@example.com");

  // Checked in order, before the code is sent: a request...
  ASSERT_TRUE(facade()->store().set_sign_in_request(std::nullopt).ok());
  // The code is still good at the peer. Only the stored request was removed, so this refusal comes
  // from the first local check.
  auto none = client().sign_in(code);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, kNotRequested);

  // ... that is at most 900 s old ...
  ASSERT_TRUE(facade()->record_sign_in_request("ann@example.com", requested_at).ok());
  // Adds 1,000,000 ns, so the request is 900.001 s old, just past the limit. Together with the
  // pass at exactly 900 s below, this fixes the limit as inclusive.
  utc_->set(Timestamp::from_unix(requested_at.seconds() + 900, requested_at.nanoseconds() + 1'000'000));
  auto expired = client().sign_in(code);
  ASSERT_FALSE(expired.ok());
  EXPECT_EQ(expired.error().message, "This sign-in link has expired. Request a new link.");
  // Neither refusal reached the peer, so the code has not been used up and can still succeed
  // below.
  EXPECT_EQ(requests("GET", "/auth/verify"), 0u);
  EXPECT_EQ(pending()->requested_at, requested_at) << "an expired request stays until replaced";

  // ... exactly 900 s is still in time.
  utc_->set(requested_at.plus_seconds(900));
  // A whole link is passed here and a bare code above: sign_in takes both, and the query check
  // below shows that only the code is sent on.
  auto signed_in = client().sign_in(link_for(code));
  ASSERT_TRUE(signed_in.ok()) << signed_in.error().message;
  // The value tells whether the list was emptied because it belonged to another account. Nobody
  // had signed in on this device before, so it is false.
  EXPECT_FALSE(*signed_in);
  ASSERT_EQ(peer_->log().matching("GET", "/auth/verify").size(), 1u);
  EXPECT_EQ(peer_->log().matching("GET", "/auth/verify")[0].query, "token=" + code);
  EXPECT_EQ(facade()->session().value()->email, "ann@example.com");
  EXPECT_EQ(pending(), std::nullopt);
}

TEST_F(SignInTest, TokensForAnotherAddressAreRevokedAndTheRequestStays) {
  // The order matters: Bob's code is issued first, then the request for Ann replaces the stored
  // one. That leaves a working code whose address does not match the pending request.
  const std::string bobs_code = request_code("bob@example.com");
  (void)request_code(" ANN@example.com");
  auto signed_in = client().sign_in(bobs_code);
  ASSERT_FALSE(signed_in.ok());
  EXPECT_EQ(signed_in.error().message,
            "This sign-in link is for a different email address from the one entered on this computer, so Tovlane "
            "did not sign in.");
  // The address is compared after the code has been exchanged. By then the peer has issued tokens
  // that this device will not store, so they have to be revoked.
  ASSERT_EQ(revoked().size(), 1u);
  EXPECT_FALSE(revoked()[0].empty());
  EXPECT_FALSE(peer_->identity().refresh_token_live(revoked()[0]));
  // Ann's request survives the wrong link, so her own link can still be used.
  EXPECT_EQ(pending()->email, "ann@example.com");
  EXPECT_EQ(facade()->session().value(), std::nullopt);
  EXPECT_TRUE(device_->listener->events().empty());
}

TEST_F(SignInTest, CodesThatCannotWorkSayTheSame) {
  (void)request_code("ann@example.com");
  // The last form has an empty token followed by another parameter: the token ends at the "&", so
  // "next=1" must not be taken as part of the code.
  for (const char* text : {"", "   ", "tovlane://auth/callback?token=", "tovlane://auth/callback?token=&next=1"}) {
    auto signed_in = client().sign_in(text);
    ASSERT_FALSE(signed_in.ok()) << text;
    EXPECT_EQ(signed_in.error().message, kCodeDidNotWork) << text;
  }
  EXPECT_EQ(requests("GET", "/auth/verify"), 0u) << "an empty code is never sent";

  auto refused = client().sign_in("not-a-code");  // the peer answers 401
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, kCodeDidNotWork);
  EXPECT_EQ(requests("GET", "/auth/verify"), 1u);
  // A refused code does not use up the request, so the right link can still be tried.
  EXPECT_TRUE(pending().has_value());
}

TEST_F(SignInTest, ALinkWorksOnceAndAFailedOneBecomesTheStatusProblem) {
  const std::string code = request_code("ann@example.com");
  // The link carries a working code but is not one of the app's own. The result is false, nothing
  // is sent and the listener hears nothing, so the code is still unused for the next call.
  EXPECT_FALSE(client().sign_in_from_link("https://example.com/?token=" + code));
  EXPECT_EQ(requests("GET", "/auth/verify"), 0u);
  EXPECT_TRUE(device_->listener->events().empty());

  // True means the link was recognised, not that the sign-in succeeded: the replay below also
  // returns true and reports its failure through the status.
  EXPECT_TRUE(client().sign_in_from_link(link_for(code)));
  EXPECT_EQ(device_->listener->events(), (std::vector<std::string>{"account"}));
  device_->listener->clear();

  // The first sign-in removed the stored request, so the replay fails at the first local check and
  // the verify count stays at 1.
  EXPECT_TRUE(client().sign_in_from_link(link_for(code)));
  EXPECT_EQ(requests("GET", "/auth/verify"), 1u) << "the replay is refused before any request";
  EXPECT_EQ(device_->listener->events(), (std::vector<std::string>{"account"}));
  const std::string view = client().account()->to_json();
  EXPECT_NE(view.find(std::string(R"("problem":")") + kNotRequested + "\""), std::string::npos) << view;
  // The view is shown to the user, so the code must not appear in it.
  EXPECT_EQ(view.find(code), std::string::npos);

  // The next good sync clears it.
  EXPECT_EQ(client().sync_once(300s), 300s);
  EXPECT_EQ(client().account()->problem, std::nullopt);
}

TEST_F(SignInTest, SigningInAgainToTheSameAccountKeepsTheListAndRevokesTheOldSession) {
  const Stop stop;
  ASSERT_TRUE(client().sign_in(request_code("ann@example.com")).ok());
  ASSERT_TRUE(facade()->add("Mine", std::nullopt, true, std::nullopt).ok());
  const std::string first_refresh = facade()->session().value()->refresh_token;
  const std::filesystem::path backup = device_->dir.path() / kBeforeSignInBackup;
  ASSERT_TRUE(std::filesystem::exists(backup));
  // Five bytes of marker text replace the backup. If the second sign-in wrote it again, the size
  // checked below would no longer be 5.
  std::ofstream(backup, std::ios::trunc) << "first";
  (void)client().wait_for_wake(0ms, stop);
  // The wait above used up any wake-up left from the first sign-in. With the events cleared too,
  // the checks below see only the second one.
  device_->listener->clear();

  auto again = client().sign_in(request_code("ann@example.com"));
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_FALSE(*again);
  EXPECT_EQ(facade()->visible().value().items.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(backup), 5u) << "written once";
  EXPECT_EQ(revoked(), (std::vector<std::string>{first_refresh}));
  EXPECT_NE(facade()->session().value()->refresh_token, first_refresh);
  EXPECT_EQ(device_->listener->events(), (std::vector<std::string>{"account"}));
  EXPECT_TRUE(client().wait_for_wake(0ms, stop));
}

TEST_F(SignInTest, SigningInToAnotherAccountEmptiesTheListAndSaysSoFirst) {
  const Stop stop;
  ASSERT_TRUE(client().sign_in(request_code("ann@example.com")).ok());
  ASSERT_TRUE(facade()->add("Ann's", std::nullopt, true, std::nullopt).ok());
  ASSERT_EQ(client().sync_once(300s), 300s);
  (void)client().wait_for_wake(0ms, stop);
  device_->listener->clear();

  // Bob signs in while Ann's session is still stored, so one call has to replace the session,
  // empty the list and revoke her token.
  auto other = client().sign_in(request_code("bob@example.com"));
  ASSERT_TRUE(other.ok()) << other.error().message;
  EXPECT_TRUE(*other);
  // The backup's name is made from the clock, which does not move in this test, so the path can be
  // worked out afterwards.
  EXPECT_TRUE(std::filesystem::exists(device_->dir.path() / account_change_backup(utc_->now())));
  EXPECT_TRUE(facade()->visible().value().items.empty());
  // Without a cursor, the next sync does not continue from Ann's position in Bob's account.
  EXPECT_EQ(facade()->store().cursor().value(), std::nullopt);
  EXPECT_EQ(facade()->list_account().value()->email, "bob@example.com");
  // The emptied list is announced before the new account.
  EXPECT_EQ(device_->listener->events(), (std::vector<std::string>{"list", "account"}));
  EXPECT_TRUE(client().wait_for_wake(0ms, stop));
  EXPECT_EQ(revoked().size(), 1u) << "Ann's session";
}

TEST_F(SignInTest, AFailedAdoptionRevokesTheNewTokensAndChangesNothing) {
  ASSERT_TRUE(client().sign_in(request_code("ann@example.com")).ok());
  const auto session = facade()->session().value();
  const std::string code = request_code("bob@example.com");
  // A file already stands where the account-change backup would go, which makes the adoption fail.
  // This works only while the clock stands still, because the name comes from the time.
  std::ofstream(device_->dir.path() / account_change_backup(utc_->now())) << "taken";
  device_->listener->clear();

  auto failed = client().sign_in(code);
  ASSERT_FALSE(failed.ok());
  // Only the start of the text is compared; the rest carries the storage layer's own detail.
  EXPECT_EQ(failed.error().message.rfind("storage failed: ", 0), 0u) << failed.error().message;
  EXPECT_EQ(facade()->session().value(), session);
  EXPECT_EQ(pending()->email, "bob@example.com");
  // The code was exchanged before the adoption failed, so Bob's tokens already exist at the peer
  // and must not be left live.
  ASSERT_EQ(revoked().size(), 1u);
  EXPECT_NE(revoked()[0], session->refresh_token) << "the new tokens, not the kept ones";
  EXPECT_TRUE(device_->listener->events().empty());
}

TEST_F(SignInTest, SigningOutForgetsLocallyFirstThenRevokes) {
  ASSERT_TRUE(client().sign_in(request_code("ann@example.com")).ok());
  ASSERT_TRUE(facade()->add("Kept", std::nullopt, true, std::nullopt).ok());
  ASSERT_EQ(client().sync_once(300s), 300s);
  // Added after the sync, so it is still unsent at sign-out. This gives the counts below: two
  // visible items, "Kept" and "Queued", but one pending command.
  ASSERT_TRUE(facade()->add("Queued", std::nullopt, true, std::nullopt).ok());
  const std::string refresh = facade()->session().value()->refresh_token;
  // Has three outcomes: empty if no revoke request came, true if the secret was still stored when
  // it came, false if it had already been erased. Only false proves the order.
  std::optional<bool> stored_at_revoke;
  peer_->script("POST", "/auth/logout", [&](const LoggedRequest&) {
    stored_at_revoke = device_->credentials->secret().has_value();
    return Reply::empty(204);
  });
  device_->listener->clear();

  ASSERT_TRUE(client().sign_out().ok());
  EXPECT_EQ(stored_at_revoke, false);
  EXPECT_EQ(revoked(), (std::vector<std::string>{refresh}));
  EXPECT_EQ(device_->credentials->secret(), std::nullopt);
  EXPECT_EQ(facade()->store().cursor().value(), std::nullopt);
  EXPECT_EQ(facade()->visible().value().items.size(), 2u);
  EXPECT_EQ(facade()->store().pending_commands().value().size(), 1u);
  EXPECT_EQ(device_->listener->events(), (std::vector<std::string>{"account"}));
  // listEmail outlives the session, because the items left on this device are still Ann's.
  EXPECT_EQ(client().account()->to_json(),
            R"({"signedIn":false,"email":null,"syncing":false,"lastSynced":null,"problem":null,)"
            R"("listEmail":"ann@example.com"})");

  // Counts the whole log, not just logouts, so a request of any kind from the second sign-out
  // would fail the test.
  const std::size_t before = peer_->log().size();
  ASSERT_TRUE(client().sign_out().ok());
  EXPECT_EQ(peer_->log().size(), before) << "nothing to revoke";
}

TEST_F(SignInTest, SigningOutOfflineSucceedsHere) {
  ASSERT_TRUE(client().sign_in(request_code("ann@example.com")).ok());
  // Shares the device's list and its stored session, but its server cannot be reached. The revoke
  // cannot arrive, and signing out must still succeed and erase the secret.
  Client offline(device_->list, unreachable_server(), device_->dir.path(), "computer");
  ASSERT_TRUE(offline.sign_out().ok());
  EXPECT_EQ(device_->credentials->secret(), std::nullopt);
}

}  // namespace
}  // namespace tovlane
