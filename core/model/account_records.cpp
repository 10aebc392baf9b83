/*
 * Turns the account records into JSON text and back, builds a session from freshly issued tokens,
 * and answers the time and address questions asked of the records. There are two ways in: tokens
 * and claims are scanned straight from bytes into their struct, while the stored records are read
 * from a parsed JSON value by the read functions, with null taken as no record. Writing goes
 * through one write overload per stored record. Printing is kept apart from writing: the stream
 * operators redact tokens, account ids and addresses, whereas the serialised text holds them in
 * full so that it can be read back.
 */
#include "core/model/account_records.h"

#include <sodium.h>

#include <ostream>
#include <span>
#include <vector>

#include "core/base/json_object_scan.h"
#include "core/base/text.h"

namespace tovlane::model {
namespace {

void write_text(json::Writer& writer, const std::string& text) { writer.string(text); }

// The overload of write is picked by the record's type, so a new stored record needs its own write
// function and nothing here.
template <class T>
std::string serialize_with_writer(const T& record) {
  json::Writer writer;
  write(writer, record);
  return writer.take();
}

// The whole text: null is no record; anything after the value but white
// space fails.
template <class F>
json::Result<std::optional<json::ReadType<F>>> decode_optional(std::string_view text, F read) {
  return json::decode(text, [&](const json::Value& value) { return json::read_optional(value, read); });
}

// The payload of a "header.payload.signature" token: the text between the
// first and the second dot, or everything after a lone dot.
std::optional<std::string_view> token_payload(std::string_view token) {
  // For "h.p.s" the first dot is at 1, the rest is "p.s" and the result "p". For "h.p" the second
  // search finds nothing and the whole rest is taken. "h..s" gives an empty payload, not an absent
  // one; it fails later, when the empty bytes are read as JSON.
  const std::size_t first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = token.substr(first + 1);
  return rest.substr(0, rest.find('.'));
}

// Strict base64url without padding (trailing "=" are dropped first): any
// other character, a dangling sixth of a byte or stray bits fail.
std::optional<std::string> decode_base64url(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Four characters carry three bytes: 63 characters need 63 * 3 / 4 = 47 bytes, and 48 are
  // reserved. The extra byte also keeps the buffer from being empty when the text is.
  std::vector<unsigned char> bytes(text.size() * 3 / 4 + 1);
  std::size_t length = 0;
  // The first null means no character is skipped, not even a line break. The second means there is
  // no end pointer to report a partial parse, so the call fails unless it has consumed the whole
  // text.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return std::nullopt;
  }
  // The buffer is longer than the result, so the string is cut at the decoded length.
  return std::string(reinterpret_cast<const char*>(bytes.data()), length);
}

// Every failure ends in empty claims rather than an error, so a token we can't read still gives a
// usable session. It is all or nothing: with "sub" a number, a valid "email" in the same payload
// is dropped too.
Claims claims_of(std::string_view access_token) {
  const std::optional<std::string_view> payload = token_payload(access_token);
  if (!payload) return {};
  const std::optional<std::string> bytes = decode_base64url(*payload);
  if (!bytes) return {};
  auto claims = Claims::read(*bytes);
  return claims.ok() ? *claims : Claims{};
}

// Tells present from absent without showing the value.
const char* redacted(bool present) { return present ? "<redacted>" : "null"; }

}  // namespace

json::Result<Tokens> Tokens::read(std::string_view bytes) {
  return json::scan_document(bytes, [](json::Scanner& s) {
    // The scan hands back a key's position in this table, and the switch below relies on it: 0 and
    // 1 are the two tokens, anything else is expiresIn. Reordering the table without the switch
    // would swap the tokens unnoticed, as both are strings.
    static constexpr json::Key kKeys[] = {
        {"accessToken", json::kRequired}, {"refreshToken", json::kRequired}, {"expiresIn", json::kRequired}};
    return json::scan_object<Tokens>(s, kKeys, "struct Tokens", [&](Tokens& out, std::size_t key) {
      switch (key) {
        case 0: return json::scan_field(s, json::read_string, out.access_token);
        case 1: return json::scan_field(s, json::read_string, out.refresh_token);
        default: return json::scan_field(s, json::read_i64, out.expires_in);
      }
    });
  });
}

json::Result<Claims> Claims::read(std::string_view bytes) {
  return json::scan_document(bytes, [](json::Scanner& s) {
    // Neither key is required, so a payload without them reads as empty claims and does not fail.
    static constexpr json::Key kKeys[] = {{"sub"}, {"email"}};
    return json::scan_object<Claims>(s, kKeys, "struct Claims", [&](Claims& out, std::size_t key) {
      return json::scan_optional_field(s, json::read_string, key == 0 ? out.sub : out.email);
    });
  });
}

Session Session::from_tokens(Tokens tokens, Timestamp now) {
  // The claims must be taken before the access token is moved out below. They own their strings,
  // so the move does not disturb them.
  Claims claims = claims_of(tokens.access_token);
  // Filled by position in the order of the struct's fields; several are strings, so a swapped pair
  // would still compile.
  return Session{std::move(claims.sub), std::move(claims.email), std::move(tokens.access_token),
                 now.plus_seconds(tokens.expires_in), std::move(tokens.refresh_token)};
}

// Strict: with exactly 120 s left this is still false, a nanosecond later it is true. A token
// issued for less than 120 s needs a refresh at once.
bool Session::needs_refresh(Timestamp now) const { return access_expires_at < now.plus_seconds(120); }

std::string SignInRequest::normalise_email(std::string_view address) {
  return lower_case(trim_white_space(address));
}

// Strict as well: at exactly 900 s the request still stands. A request time later than now, as
// after the clock was set back, does not count as expired.
bool SignInRequest::has_expired(Timestamp now) const { return now > requested_at.plus_seconds(900); }

// Only the argument is normalised, so the stored email must have been normalised when it was
// recorded. An absent address matches nothing, not even an empty email.
bool SignInRequest::is_for(const std::optional<std::string>& address) const {
  return address && normalise_email(*address) == email;
}

std::ostream& operator<<(std::ostream& out, const Tokens& tokens) {
  return out << "Tokens{accessToken: <redacted>, refreshToken: <redacted>, expiresIn: " << tokens.expires_in
             << "}";
}

std::ostream& operator<<(std::ostream& out, const Claims& claims) {
  return out << "Claims{sub: " << redacted(claims.sub.has_value()) << ", email: " << redacted(claims.email.has_value())
             << "}";
}

std::ostream& operator<<(std::ostream& out, const Session& session) {
  return out << "Session{sub: " << redacted(session.sub.has_value())
             << ", email: " << redacted(session.email.has_value())
             << ", accessToken: <redacted>, accessExpiresAt: " << session.access_expires_at
             << ", refreshToken: <redacted>}";
}

std::ostream& operator<<(std::ostream& out, const SignInRequest& request) {
  return out << "SignInRequest{email: <redacted>, requestedAt: " << request.requested_at << "}";
}

// The sub is a plain string here, so there is no absence to show; only the email can print as
// null.
std::ostream& operator<<(std::ostream& out, const ListAccount& account) {
  return out << "ListAccount{sub: <redacted>, email: " << redacted(account.email.has_value()) << "}";
}

std::ostream& operator<<(std::ostream& out, const AccountChange& change) {
  return out << "AccountChange{sub: " << redacted(change.sub.has_value()) << "}";
}

// The key names must stay in step with read_session, or stored sessions stop reading back.
void write(json::Writer& writer, const Session& session) {
  writer.begin_object();
  writer.key("sub").optional(session.sub, write_text);
  writer.key("email").optional(session.email, write_text);
  writer.key("accessToken").string(session.access_token);
  writer.key("accessExpiresAt").timestamp(session.access_expires_at);
  writer.key("refreshToken").string(session.refresh_token);
  writer.end_object();
}

void write(json::Writer& writer, const SignInRequest& request) {
  writer.begin_object();
  writer.key("email").string(request.email);
  writer.key("requestedAt").timestamp(request.requested_at);
  writer.end_object();
}

void write(json::Writer& writer, const ListAccount& account) {
  writer.begin_object();
  writer.key("sub").string(account.sub);
  writer.key("email").optional(account.email, write_text);
  writer.end_object();
}

void write(json::Writer& writer, const AccountChange& change) {
  writer.begin_object();
  writer.key("sub").optional(change.sub, write_text);
  writer.end_object();
}

json::Result<Session> read_session(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"sub", "email", "accessToken", "accessExpiresAt",
                                               "refreshToken"};
  auto fields = json::Fields::open_object(value, kKeys);
  // A failed step ends the reading with its error, so a partly filled record is never returned.
  TOVLANE_TRY(fields);
  Session out;
  // A missing key and a null both leave the field absent.
  TOVLANE_TRY(fields->optional("sub", json::read_string, out.sub));
  TOVLANE_TRY(fields->optional("email", json::read_string, out.email));
  TOVLANE_TRY(fields->required("accessToken", json::read_string, out.access_token));
  TOVLANE_TRY(fields->required("accessExpiresAt", json::read_timestamp, out.access_expires_at));
  TOVLANE_TRY(fields->required("refreshToken", json::read_string, out.refresh_token));
  return out;
}

json::Result<SignInRequest> read_sign_in_request(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"email", "requestedAt"};
  auto fields = json::Fields::open_object(value, kKeys);
  TOVLANE_TRY(fields);
  SignInRequest out;
  // Taken as stored, without normalising it again.
  TOVLANE_TRY(fields->required("email", json::read_string, out.email));
  TOVLANE_TRY(fields->required("requestedAt", json::read_timestamp, out.requested_at));
  return out;
}

json::Result<ListAccount> read_list_account(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"sub", "email"};
  auto fields = json::Fields::open_object(value, kKeys);
  TOVLANE_TRY(fields);
  ListAccount out;
  // Required here although a session may lack it: a list account without an id is refused.
  TOVLANE_TRY(fields->required("sub", json::read_string, out.sub));
  TOVLANE_TRY(fields->optional("email", json::read_string, out.email));
  return out;
}

// With no required key, an empty object reads as a change without an account id. That differs from
// the text null, which means no change is recorded.
json::Result<AccountChange> read_account_change(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"sub"};
  auto fields = json::Fields::open_object(value, kKeys);
  TOVLANE_TRY(fields);
  AccountChange out;
  TOVLANE_TRY(fields->optional("sub", json::read_string, out.sub));
  return out;
}

std::string Session::serialize(const Session& session) { return serialize_with_writer(session); }

// Three outcomes to tell apart: an error, success without a record, and success with one.
json::Result<std::optional<Session>> Session::deserialize(std::string_view text) {
  return decode_optional(text, read_session);
}

std::string SignInRequest::serialize(const SignInRequest& request) {
  return serialize_with_writer(request);
}

json::Result<std::optional<SignInRequest>> SignInRequest::deserialize(std::string_view text) {
  return decode_optional(text, read_sign_in_request);
}

std::string ListAccount::serialize(const ListAccount& account) {
  return serialize_with_writer(account);
}

json::Result<std::optional<ListAccount>> ListAccount::deserialize(std::string_view text) {
  return decode_optional(text, read_list_account);
}

std::string AccountChange::serialize(const AccountChange& change) { return serialize_with_writer(change); }

json::Result<std::optional<AccountChange>> AccountChange::deserialize(std::string_view text) {
  return decode_optional(text, read_account_change);
}

}  // namespace tovlane::model
