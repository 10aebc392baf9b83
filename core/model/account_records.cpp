#include "core/model/account_records.h"

#include <span>

namespace tovlane::model {
namespace {

void write_text(json::Writer& writer, const std::string& text) { writer.string(text); }

template <class T>
std::string serialize_with_writer(const T& record) {
  json::Writer writer;
  write(writer, record);
  return writer.take();
}

// These records have no array form, unlike the list's records.
json::Result<json::Fields> open_object(const json::Value& value,
                                       std::span<const std::string_view> keys) {
  if (!value.is_object()) return fail(json::invalid_type(value, "a map"));
  return json::Fields::open(value, keys);
}

// The whole text: null is no record; anything after the value but white
// space fails.
template <class F>
json::Result<std::optional<json::ReadType<F>>> decode_optional(std::string_view text, F read) {
  return json::decode(text, [&](const json::Value& value) { return json::read_optional(value, read); });
}

}  // namespace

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

json::Result<Session> read_session(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"sub", "email", "accessToken", "accessExpiresAt",
                                               "refreshToken"};
  auto fields = open_object(value, kKeys);
  TOVLANE_TRY(fields);
  Session out;
  TOVLANE_TRY(fields->optional("sub", json::read_string, out.sub));
  TOVLANE_TRY(fields->optional("email", json::read_string, out.email));
  TOVLANE_TRY(fields->required("accessToken", json::read_string, out.access_token));
  TOVLANE_TRY(fields->required("accessExpiresAt", json::read_timestamp, out.access_expires_at));
  TOVLANE_TRY(fields->required("refreshToken", json::read_string, out.refresh_token));
  return out;
}

json::Result<SignInRequest> read_sign_in_request(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"email", "requestedAt"};
  auto fields = open_object(value, kKeys);
  TOVLANE_TRY(fields);
  SignInRequest out;
  TOVLANE_TRY(fields->required("email", json::read_string, out.email));
  TOVLANE_TRY(fields->required("requestedAt", json::read_timestamp, out.requested_at));
  return out;
}

json::Result<ListAccount> read_list_account(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"sub", "email"};
  auto fields = open_object(value, kKeys);
  TOVLANE_TRY(fields);
  ListAccount out;
  TOVLANE_TRY(fields->required("sub", json::read_string, out.sub));
  TOVLANE_TRY(fields->optional("email", json::read_string, out.email));
  return out;
}

std::string Session::serialize(const Session& session) { return serialize_with_writer(session); }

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

}  // namespace tovlane::model
