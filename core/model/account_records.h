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
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_reader.h"
#include "core/base/json_writer.h"
#include "core/base/timestamp.h"

namespace tovlane::model {

// The signed-in user of this device. Holds live tokens: never log it.
struct Session {
  std::optional<std::string> sub;    // from the access token's claims
  std::optional<std::string> email;  // as the claims give it
  std::string access_token;          // accessToken
  Timestamp access_expires_at;       // accessExpiresAt
  std::string refresh_token;         // refreshToken

  static std::string serialize(const Session& session);
  static json::Result<std::optional<Session>> deserialize(std::string_view text);

  bool operator==(const Session&) const = default;
};

// The sign-in this device asked for and has not completed yet.
struct SignInRequest {
  std::string email;          // trimmed and lower-cased when recorded
  Timestamp requested_at;     // requestedAt

  static std::string serialize(const SignInRequest& request);
  static json::Result<std::optional<SignInRequest>> deserialize(std::string_view text);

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

void write(json::Writer& writer, const Session& session);
void write(json::Writer& writer, const SignInRequest& request);
void write(json::Writer& writer, const ListAccount& account);

json::Result<Session> read_session(const json::Value& value);
json::Result<SignInRequest> read_sign_in_request(const json::Value& value);
json::Result<ListAccount> read_list_account(const json::Value& value);

}  // namespace tovlane::model
