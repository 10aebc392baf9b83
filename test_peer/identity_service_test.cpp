// The sign-in side of the peer: codes by "mail", tokens, rotation, revocation
// and the bearer check of the sync routes.
#include "test_peer/identity_service.h"

#include <gtest/gtest.h>

#include "core/base/json_parser.h"
#include "test_peer/test_client.h"

namespace tovlane::test_peer {
namespace {

// The tokens as read back from the JSON answer, so the tests check what went over the wire rather
// than the service's own IssuedTokens.
struct Tokens {
  std::string access;
  std::string refresh;
  std::int64_t expires_in = 0;
};

class IdentityServiceTest : public PeerFixture {
 protected:

  // Gives -1 when no HTTP answer arrived, a value that matches no expected status and so fails the
  // comparison instead of crashing.
  int post(const std::string& path, const std::string& body) {
    auto response = client_->Post(path, body, "application/json");
    return response ? response->status : -1;
  }

  // Exchanges a code; the tokens when the peer answered 200.
  std::optional<Tokens> exchange(const std::string& code, int* status = nullptr) {
    auto response = client_->Get("/auth/verify?token=" + code);
    if (status != nullptr) *status = response ? response->status : -1;
    if (!response || response->status != 200) return std::nullopt;
    return tokens_from(response->body);
  }

  // Returns tokens for a 200 alone; pass status to tell a refusal such as 401 from a lost
  // connection, which gives -1.
  std::optional<Tokens> refresh(const std::string& refresh_token, int* status = nullptr) {
    auto response =
        client_->Post("/auth/refresh", R"({"refreshToken":")" + refresh_token + R"("})", "application/json");
    if (status != nullptr) *status = response ? response->status : -1;
    if (!response || response->status != 200) return std::nullopt;
    return tokens_from(response->body);
  }

  // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
  // function that returns Tokens. The lifetime is read from the number's text, so a negative one
  // keeps its sign.
  static Tokens tokens_from(const std::string& body) {
    auto parsed = json::parse(body);
    EXPECT_TRUE(parsed);
    return Tokens{parsed->find("accessToken")->as_string(), parsed->find("refreshToken")->as_string(),
                  std::stoll(parsed->find("expiresIn")->number_text())};
  }

  // Uses a sync route as the probe for an access token: 200 means the bearer check knew it, 401
  // that it did not.
  int pull_status(const std::string& access_token) {
    auto response = client_->Get("/sync/changes?after=-1&limit=500", bearer(access_token));
    return response ? response->status : -1;
  }
};

// One body is accepted and four are refused, for a missing "@", a non-string email, no email and
// invalid JSON. The single mailed entry afterwards shows that a refused request leaves no code
// behind.
TEST_F(IdentityServiceTest, AskingForALinkNeedsAnAddress) {
  struct Case {
    const char* body;
    int status;
  };
  const Case cases[] = {
      {R"({"email":"Ann@Example.org","client":"tovlane"})", 202},
      {R"({"email":"nobody","client":"tovlane"})", 400},
      {R"({"email":5})", 400},
      {R"({"client":"tovlane"})", 400},
      {"not json", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(post("/auth/magic-link", c.body), c.status);
  }
  auto mailed = peer_->identity().mailed();
  // ASSERT stops the test here if the list is empty, before mailed[0] is read.
  ASSERT_EQ(mailed.size(), 1u);
  EXPECT_EQ(mailed[0].email, "Ann@Example.org");
  EXPECT_EQ(peer_->identity().code_for("Ann@Example.org"), mailed[0].code);
}

TEST_F(IdentityServiceTest, ACodeGivesTokensOnceWithTheAccountsClaims) {
  // Set before the exchange because issue reads the lifetime at that moment. A negative value
  // shows that it passes through unchanged.
  peer_->identity().set_expires_in(-5);
  // The spaces and capitals matter: the code is looked up under the address exactly as sent, while
  // the claims below carry it trimmed and lower-cased.
  ASSERT_EQ(post("/auth/magic-link", R"({"email":" Ann@Example.org ","client":"tovlane"})"), 202);
  std::string code = *peer_->identity().code_for(" Ann@Example.org ");

  auto tokens = exchange(code);
  ASSERT_TRUE(tokens);
  EXPECT_EQ(tokens->expires_in, -5);
  // Must match the service's JSON byte for byte, with sub before email and no spaces, since
  // base64url encodes the text and not its meaning.
  std::string claims = R"({"sub":"user-1","email":"ann@example.org"})";
  EXPECT_TRUE(tokens->access.starts_with("h." + base64url(claims) + ".s")) << "claims as the client reads them";
  EXPECT_EQ(pull_status(tokens->access), 200);

  int status = 0;
  EXPECT_FALSE(exchange(code, &status));
  EXPECT_EQ(status, 401) << "a code works once";
  EXPECT_FALSE(peer_->identity().code_for(" Ann@Example.org "));
}

TEST_F(IdentityServiceTest, ANewLinkReplacesTheAddresssEarlierCode) {
  ASSERT_EQ(post("/auth/magic-link", R"({"email":"a@b.c"})"), 202);
  // Read before the second request, because code_for gives just the latest code of an address.
  std::string first = *peer_->identity().code_for("a@b.c");
  ASSERT_EQ(post("/auth/magic-link", R"({"email":"a@b.c"})"), 202);
  std::string second = *peer_->identity().code_for("a@b.c");
  EXPECT_NE(first, second);
  int status = 0;
  EXPECT_FALSE(exchange(first, &status));
  EXPECT_EQ(status, 401);
  EXPECT_TRUE(exchange(second));
}

// Follows one session through sign-in, refresh and logout. The first access token is probed again
// at the end, which covers refresh carrying earlier access tokens into the renewed session.
TEST_F(IdentityServiceTest, RefreshRotatesAndLogoutRevokes) {
  ASSERT_EQ(post("/auth/magic-link", R"({"email":"a@b.c"})"), 202);
  auto signed_in = exchange(*peer_->identity().code_for("a@b.c"));
  ASSERT_TRUE(signed_in);

  auto renewed = refresh(signed_in->refresh);
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed->refresh, signed_in->refresh);
  EXPECT_NE(renewed->access, signed_in->access);
  EXPECT_EQ(pull_status(renewed->access), 200);
  EXPECT_EQ(peer_->identity().account_for_email("a@b.c"), "user-1") << "the same account after a refresh";

  int status = 0;
  EXPECT_FALSE(refresh(signed_in->refresh, &status));
  EXPECT_EQ(status, 401) << "a rotated refresh token is dead";

  EXPECT_EQ(post("/auth/logout", R"({"refreshToken":")" + renewed->refresh + R"("})"), 204);
  EXPECT_FALSE(peer_->identity().refresh_token_live(renewed->refresh));
  EXPECT_EQ(pull_status(renewed->access), 401);
  EXPECT_EQ(pull_status(signed_in->access), 401) << "every access token of the session dies";
  // The two failures differ: a well-formed token whose session is gone gets 401, while a body
  // without the field gets 400 before any lookup.
  EXPECT_EQ(post("/auth/logout", R"({"refreshToken":")" + renewed->refresh + R"("})"), 401);
  EXPECT_EQ(post("/auth/refresh", "{}"), 400);
}

TEST_F(IdentityServiceTest, TheSyncRoutesRefuseAnUnknownBearer) {
  IssuedTokens tokens = peer_->identity().sign_in("a@b.c");
  peer_->identity().revoke_access_token(tokens.access_token);
  // Four ways to fail the check: no header, a token that was never issued, one that was revoked,
  // and a scheme other than Bearer.
  const httplib::Headers refused[] = {{}, bearer("nope"), bearer(tokens.access_token),
                                      {{"Authorization", "Basic " + tokens.access_token}}};
  for (const auto& headers : refused) {
    EXPECT_EQ(client_->Get("/sync/changes?after=-1&limit=500", headers)->status, 401);
    EXPECT_EQ(client_->Post("/sync/commands", headers, R"({"commands":[]})", "application/json")->status, 401);
    EXPECT_EQ(client_->Get("/sync/stream", headers)->status, 401);
  }
}

}  // namespace
}  // namespace tovlane::test_peer
