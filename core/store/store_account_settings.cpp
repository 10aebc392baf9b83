// The account records: the list account and the pending sign-in request as
// device settings, and the typed face of the session (which itself lives in
// the credential store, see store_session.cpp). Clearing an optional setting
// keeps its row and stores null.
#include "core/store/store.h"

namespace tovlane::store {
namespace {

constexpr std::string_view kListAccountKey = "list_account";
constexpr std::string_view kSignInRequestKey = "sign_in_request";
constexpr std::string_view kAccountChangeKey = "account_change";

// The text null for none, else the record's JSON.
template <class Record>
std::string optional_text(const std::optional<Record>& record) {
  return record ? Record::serialize(*record) : std::string("null");
}

// No row and a stored null both read as none.
template <class Record>
Expected<std::optional<Record>, model::Error> flatten(
    Expected<std::optional<std::optional<Record>>, model::Error> stored) {
  if (!stored) return fail(std::move(stored).error());
  if (!*stored) return std::optional<Record>();
  return std::move(**stored);
}

}  // namespace

Expected<std::optional<model::ListAccount>, model::Error> Store::list_account() {
  return flatten(device_setting(kListAccountKey, model::ListAccount::deserialize));
}

Expected<Unit, model::Error> Store::set_list_account(
    const std::optional<model::ListAccount>& account) {
  return set_device_setting(kListAccountKey, optional_text(account));
}

Expected<std::optional<model::SignInRequest>, model::Error> Store::sign_in_request() {
  return flatten(device_setting(kSignInRequestKey, model::SignInRequest::deserialize));
}

Expected<Unit, model::Error> Store::set_sign_in_request(
    const std::optional<model::SignInRequest>& request) {
  return set_device_setting(kSignInRequestKey, optional_text(request));
}

Expected<std::optional<model::AccountChange>, model::Error> Store::account_change() {
  return flatten(device_setting(kAccountChangeKey, model::AccountChange::deserialize));
}

Expected<Unit, model::Error> Store::set_account_change(const std::optional<model::AccountChange>& change) {
  return set_device_setting(kAccountChangeKey, optional_text(change));
}

namespace {

Expected<std::optional<model::Session>, model::Error> session_of(
    Expected<std::optional<std::string>, model::Error> text) {
  if (!text) return fail(std::move(text).error());
  if (!*text) return std::optional<model::Session>();
  auto session = model::Session::deserialize(**text);
  if (!session) return fail(model::Error::corrupt(std::move(session).error()));
  return std::move(*session);
}

}  // namespace

Expected<std::optional<model::Session>, model::Error> Store::session_record() { return session_of(session()); }

Expected<std::optional<model::Session>, model::Error> Store::session_record_from_item(std::optional<std::string> item) {
  return session_of(session_from_item(std::move(item)));
}

Expected<Unit, model::Error> Store::set_session_record(
    const std::optional<model::Session>& session) {
  if (!session) return set_session(std::nullopt);
  return set_session(model::Session::serialize(*session));
}

}  // namespace tovlane::store
