/*
 * Turns a requested code into tokens through a chain of in-memory maps: magic_link files a code
 * under an address, verify spends it, and issue records the access and refresh tokens, which
 * refresh and logout later swap or remove. sign_in enters the chain at issue, without a code.
 * Being present in a map is what makes a code or token valid, so revoking means erasing. Handlers
 * run on server threads while tests call the public methods, so mutex_ guards the shared state;
 * account, issue and new_secret expect it held, as a std::mutex cannot be taken twice by one
 * thread.
 */
#include "test_peer/identity_service.h"

#include <glib.h>

#include "core/base/json_parser.h"
#include "core/base/json_writer.h"
#include "core/base/text.h"
#include "test_peer/control_api.h"
#include "test_peer/peer.h"

namespace tovlane::test_peer {
namespace {

constexpr std::string_view kBearer = "Bearer ";

// The address as the account knows it: trimmed and lower-cased, as the
// client compares it with the address it asked for.
std::string normalise_email(std::string_view email) {
  std::string_view trimmed = trim_white_space(email);
  // The length is passed because a string_view need not end in a null byte. GLib returns a new
  // buffer, which must be released with g_free.
  gchar* lower = g_utf8_strdown(trimmed.data(), static_cast<gssize>(trimmed.size()));
  std::string out(lower);
  g_free(lower);
  return out;
}

// One string field of a JSON body, or none when the body is not such an object.
std::optional<std::string> string_field(const std::string& body, std::string_view key) {
  auto parsed = json::parse(body);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Value* value = parsed->find(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->as_string();
}

Reply tokens_reply(const IssuedTokens& tokens) {
  json::Writer writer;
  writer.begin_object()
      .key("accessToken").string(tokens.access_token)
      .key("refreshToken").string(tokens.refresh_token)
      .key("expiresIn").integer(tokens.expires_in)
      .end_object();
  return Reply::json(200, writer.take());
}

Reply error_reply(int status, std::string_view message) {
  json::Writer writer;
  writer.begin_object().key("error").string(message).end_object();
  return Reply::json(status, writer.take());
}

}  // namespace

// Three bytes become four characters of six bits each; a tail of one or two bytes becomes two or
// three characters. For example "a" gives "YQ" and "ab" gives "YWI".
std::string base64url(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the unsigned char casts, a byte of 0x80 or more could be sign-extended where char is
    // signed and spoil the bits of its neighbours.
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

// The handlers capture this, so the service must outlive the peer's serving of requests.
IdentityService::IdentityService(Peer& peer) {
  peer.serve("POST", "/auth/magic-link", [this](const LoggedRequest& r) { return magic_link(r); });
  peer.serve("GET", "/auth/verify", [this](const LoggedRequest& r) { return verify(r); });
  peer.serve("POST", "/auth/refresh", [this](const LoggedRequest& r) { return refresh(r); });
  peer.serve("POST", "/auth/logout", [this](const LoggedRequest& r) { return logout(r); });
}

Reply IdentityService::magic_link(const LoggedRequest& request) {
  auto email = string_field(request.body, "email");
  if (!email || email->find('@') == std::string::npos) return error_reply(400, "an email address is needed");
  std::lock_guard lock(mutex_);
  // The old code goes before email_to_code_ is overwritten below; afterwards nothing would lead
  // from the address to it, and verify would still accept it.
  if (auto old = email_to_code_.find(*email); old != email_to_code_.end()) code_to_email_.erase(old->second);
  std::string code = new_secret();
  code_to_email_[code] = *email;
  email_to_code_[*email] = code;
  mailed_.push_back(MailedCode{*email, code});
  return Reply::empty(202);
}

Reply IdentityService::verify(const LoggedRequest& request) {
  auto code = request.query_value("token");
  std::lock_guard lock(mutex_);
  // A request without a token parameter takes the same path as an unknown code, so both get 401.
  auto found = code ? code_to_email_.find(*code) : code_to_email_.end();
  if (found == code_to_email_.end()) return error_reply(401, "unknown or used code");
  std::string email = normalise_email(found->second);
  // This erase reads the address out of the entry that the next line destroys, so the two cannot
  // change places.
  email_to_code_.erase(found->second);
  code_to_email_.erase(found);
  return tokens_reply(issue(account(email), email, new_secret()));
}

Reply IdentityService::refresh(const LoggedRequest& request) {
  auto token = string_field(request.body, "refreshToken");
  if (!token) return error_reply(400, "a refresh token is needed");
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(*token);
  if (found == sessions_.end()) return error_reply(401, "unknown refresh token");
  // The session is moved out before its entry is erased, since the new tokens need its sub, email
  // and access token list.
  Session session = std::move(found->second);
  sessions_.erase(found);
  IssuedTokens tokens = issue(session.sub, session.email, new_secret());
  // The access tokens issued earlier in this session stay valid until logout.
  auto& renewed = sessions_[tokens.refresh_token].access_tokens;
  // Earlier tokens go in front, so the list stays oldest first: a session holding A1 that is
  // renewed with A2 ends as A1, A2. Logout walks this list, and a token left out of it would
  // survive.
  renewed.insert(renewed.begin(), session.access_tokens.begin(), session.access_tokens.end());
  return tokens_reply(tokens);
}

Reply IdentityService::logout(const LoggedRequest& request) {
  auto token = string_field(request.body, "refreshToken");
  if (!token) return error_reply(400, "a refresh token is needed");
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(*token);
  if (found == sessions_.end()) return error_reply(401, "unknown refresh token");
  for (const std::string& access : found->second.access_tokens) access_to_sub_.erase(access);
  sessions_.erase(found);
  return Reply::empty(204);
}

std::string IdentityService::account(const std::string& email) {
  auto [entry, added] = accounts_.try_emplace(email, "");
  // try_emplace has already added the entry, so size() counts it: the first address gets "user-1",
  // the second "user-2". Accounts are not erased, so a number is not given out twice.
  if (added) entry->second = "user-" + std::to_string(accounts_.size());
  return entry->second;
}

// Records the access token for account_of and opens the session under the refresh token, so both
// are live before the reply is sent. expires_in_ is only reported to the client; no clock is
// consulted here.
IssuedTokens IdentityService::issue(const std::string& sub, const std::string& email, std::string refresh_token) {
  json::Writer claims;
  claims.begin_object().key("sub").string(sub).key("email").string(email).end_object();
  // The secret keeps two tokens of one account apart.
  IssuedTokens tokens{"h." + base64url(claims.text()) + ".s" + new_secret(), std::move(refresh_token), expires_in_};
  access_to_sub_[tokens.access_token] = sub;
  Session& session = sessions_[tokens.refresh_token];
  session.sub = sub;
  session.email = email;
  session.access_tokens.push_back(tokens.access_token);
  return tokens;
}

// The counter gives a different ending each time, so two secrets differ even if their random part
// repeats.
std::string IdentityService::new_secret() { return random_hex_token().substr(0, 24) + std::to_string(++counter_); }

void IdentityService::set_expires_in(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  expires_in_ = seconds;
}

std::vector<MailedCode> IdentityService::mailed() const {
  std::lock_guard lock(mutex_);
  return mailed_;
}

std::optional<std::string> IdentityService::code_for(std::string_view email) const {
  std::lock_guard lock(mutex_);
  auto found = email_to_code_.find(std::string(email));
  if (found == email_to_code_.end()) return std::nullopt;
  return found->second;
}

IssuedTokens IdentityService::sign_in(std::string_view email) {
  std::lock_guard lock(mutex_);
  std::string normalised = normalise_email(email);
  return issue(account(normalised), normalised, new_secret());
}

// The scheme match is case-sensitive and includes the space; what follows it must equal an issued
// token exactly.
std::optional<std::string> IdentityService::account_of(const LoggedRequest& request) const {
  auto header = request.header("Authorization");
  if (!header || !header->starts_with(kBearer)) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto found = access_to_sub_.find(header->substr(kBearer.size()));
  if (found == access_to_sub_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> IdentityService::account_for_email(std::string_view email) const {
  std::lock_guard lock(mutex_);
  // Uses find rather than account(), so asking about an address does not create an account for it.
  auto found = accounts_.find(normalise_email(email));
  if (found == accounts_.end()) return std::nullopt;
  return found->second;
}

bool IdentityService::refresh_token_live(std::string_view token) const {
  std::lock_guard lock(mutex_);
  return sessions_.contains(std::string(token));
}

// The session is left alone: its refresh token still works, and a later logout finds nothing to
// erase for this token.
void IdentityService::revoke_access_token(std::string_view token) {
  std::lock_guard lock(mutex_);
  access_to_sub_.erase(std::string(token));
}

}  // namespace tovlane::test_peer
