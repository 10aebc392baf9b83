#pragma once
// The sign-in service the peer stands in for: a one-time code "mailed" per
// address, codes exchanged for tokens, refresh tokens rotated and revoked,
// and the bearer check that the sync routes use.
//
//   POST /auth/magic-link {"email":..}  -> 202 (400 without "@" or for a bad body)
//   GET  /auth/verify?token=CODE        -> 200 Tokens (401 for an unknown or used code)
//   POST /auth/refresh {"refreshToken"} -> 200 new Tokens; the old refresh token dies
//   POST /auth/logout  {"refreshToken"} -> 204; the session's tokens die (401 if unknown)
//
// An access token is "h." + base64url of {"sub":..,"email":..} + ".s".
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "test_peer/request_log.h"

namespace tovlane::test_peer {

class Peer;

struct IssuedTokens {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;
};

struct MailedCode {
  std::string email;  // as the client sent it
  std::string code;
};

class IdentityService {
 public:
  explicit IdentityService(Peer& peer);

  // The lifetime sent as `expiresIn` in the next answers (default 3600).
  void set_expires_in(std::int64_t seconds);
  // Every code "mailed", oldest first.
  std::vector<MailedCode> mailed() const;
  // The code last mailed to the address (compared as sent), while unused.
  std::optional<std::string> code_for(std::string_view email) const;

  // Signs an address in directly (no mail round trip), for tests of the sync side.
  IssuedTokens sign_in(std::string_view email);
  // The account (`sub`) of the request's bearer token; none when the header
  // is missing, not a bearer, or its token is unknown or revoked.
  std::optional<std::string> account_of(const LoggedRequest& request) const;
  // The account of an address (made on its first sign-in).
  std::optional<std::string> account_for_email(std::string_view email) const;
  // Whether a refresh token is still accepted.
  bool refresh_token_live(std::string_view token) const;
  // Makes an access token unknown, as an expired one is.
  void revoke_access_token(std::string_view token);

 private:
  struct Session {
    std::string sub;
    std::string email;
    std::vector<std::string> access_tokens;
  };
  Reply magic_link(const LoggedRequest& request);
  Reply verify(const LoggedRequest& request);
  Reply refresh(const LoggedRequest& request);
  Reply logout(const LoggedRequest& request);
  // mutex_ held for the three below.
  std::string account(const std::string& email);
  IssuedTokens issue(const std::string& sub, const std::string& email, std::string refresh_token);
  std::string new_secret();

  mutable std::mutex mutex_;
  std::int64_t expires_in_ = 3600;
  std::vector<MailedCode> mailed_;
  std::map<std::string, std::string> code_to_email_;      // unused codes
  std::map<std::string, std::string> email_to_code_;      // the live code of each address
  std::map<std::string, std::string> accounts_;           // normalised email -> sub
  std::map<std::string, std::string> access_to_sub_;      // live access tokens
  std::map<std::string, Session> sessions_;               // by live refresh token
  std::uint64_t counter_ = 0;
};

// Unpadded base64url (RFC 4648, section 5).
std::string base64url(std::string_view bytes);

}  // namespace tovlane::test_peer
