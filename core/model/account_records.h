#pragma once
// The account records this device keeps: the signed-in session, the sign-in
// it has asked for, and the account the local list belongs to. The store
// keeps each as its JSON text and reads none of its fields.
//
// JSON: one compact object, keys in declaration order, absent values as
// null, times RFC 3339 in UTC ending in Z. Reading takes an object only (keys
// in any order, unknown keys skipped, a key twice fails, a required key
// missing or null fails); the text null reads as no record, and only white
// space may follow the value.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_reader.h"
#include "core/base/json_writer.h"
#include "core/base/timestamp.h"

namespace tovlane::model {

// The identity service's answer to a code exchange or a refresh. Holds live
// tokens: it prints redacted.
struct Tokens {
  std::string access_token;   // accessToken
  std::string refresh_token;  // refreshToken
  std::int64_t expires_in = 0;  // expiresIn: seconds from when it becomes a session

  // The answer's bytes: an object, unknown keys skipped at any depth.
  static json::Result<Tokens> read(std::string_view bytes);

  bool operator==(const Tokens&) const = default;
};

// What we read of an access token's payload; every other claim is ignored.
struct Claims {
  std::optional<std::string> sub;
  std::optional<std::string> email;

  // The payload's decoded bytes, read like Tokens.
  static json::Result<Claims> read(std::string_view bytes);

  bool operator==(const Claims&) const = default;
};

// The signed-in user of this device. Holds live tokens: never log it (it
// prints redacted).
struct Session {
  std::optional<std::string> sub;    // from the access token's claims
  std::optional<std::string> email;  // as the claims give it
  std::string access_token;          // accessToken
  Timestamp access_expires_at;       // accessExpiresAt
  std::string refresh_token;         // refreshToken

  static std::string serialize(const Session& session);
  static json::Result<std::optional<Session>> deserialize(std::string_view text);

  // The session of freshly issued tokens: the expiry is `now` plus expiresIn
  // (saturating at the ends of time), sub and email come from the access
  // token's payload and are both absent when it cannot be read. The token's
  // signature is not checked: the server checks its own tokens.
  static Session from_tokens(Tokens tokens, Timestamp now);

  // True from 120 s before the access token expires.
  bool needs_refresh(Timestamp now) const;

  bool operator==(const Session&) const = default;
};

// The sign-in this device asked for and has not completed yet.
struct SignInRequest {
  std::string email;          // trimmed and lower-cased when recorded
  Timestamp requested_at;     // requestedAt

  static std::string serialize(const SignInRequest& request);
  static json::Result<std::optional<SignInRequest>> deserialize(std::string_view text);

  // The address as it is stored: trimmed of white space, lower-cased.
  static std::string normalise_email(std::string_view address);

  // True once more than 900 s have passed since the request.
  bool has_expired(Timestamp now) const;
  // True when the address, normalised, is the requested one byte for byte.
  bool is_for(const std::optional<std::string>& address) const;

  bool operator==(const SignInRequest&) const = default;
};

// The account that the list on this device belongs to.
struct ListAccount {
  std::string sub;
  std::optional<std::string> email;

  static std::string serialize(const ListAccount& account);
  static json::Result<std::optional<ListAccount>> deserialize(std::string_view text);

  bool operator==(const ListAccount&) const = default;
};

// An adoption under way: the session of `sub` (none for a session without
// an account id) is about to be stored over the list. Written before the
// session and cleared with the list's own change, so that a process ended
// in between finds it at the next start.
struct AccountChange {
  std::optional<std::string> sub;

  static std::string serialize(const AccountChange& change);
  static json::Result<std::optional<AccountChange>> deserialize(std::string_view text);

  bool operator==(const AccountChange&) const = default;
};

void write(json::Writer& writer, const Session& session);
void write(json::Writer& writer, const SignInRequest& request);
void write(json::Writer& writer, const ListAccount& account);
void write(json::Writer& writer, const AccountChange& change);

// Printed for tests and debugging with every token and address redacted.
std::ostream& operator<<(std::ostream& out, const Tokens& tokens);
std::ostream& operator<<(std::ostream& out, const Claims& claims);
std::ostream& operator<<(std::ostream& out, const Session& session);
std::ostream& operator<<(std::ostream& out, const SignInRequest& request);
std::ostream& operator<<(std::ostream& out, const ListAccount& account);
std::ostream& operator<<(std::ostream& out, const AccountChange& change);

json::Result<Session> read_session(const json::Value& value);
json::Result<SignInRequest> read_sign_in_request(const json::Value& value);
json::Result<ListAccount> read_list_account(const json::Value& value);
json::Result<AccountChange> read_account_change(const json::Value& value);

}  // namespace tovlane::model
