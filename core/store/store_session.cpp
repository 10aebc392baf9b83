// The signed-in session lives in the credential store, never in the
// database. Older databases may still hold it as the device setting
// "session"; that row is only ever read (to move it) and deleted.
#include "core/store/store.h"

namespace tovlane::store {
namespace {

constexpr std::string_view kSessionKey = "session";

model::Error credential_failure(CredentialError error) {
  return model::Error::storage(std::move(error.message));
}

// The JSON text null (white space around it allowed) stands for no session.
bool is_json_null(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1) == "null";
}

// The account a session text signs in (the store writes only texts it can
// read back).
StoredAccount account_of(const std::optional<std::string>& session_json) {
  if (!session_json) return std::nullopt;
  auto session = model::Session::deserialize(*session_json);
  if (!session || !*session) return SessionAccount{};
  return stored_account(**session);
}

}  // namespace

Expected<std::optional<std::string>, model::Error> Store::session() {
  if (held_session_) return *held_session_;
  auto stored = credentials_->read();
  if (!stored) return fail(credential_failure(std::move(stored).error()));
  return session_from_item(std::move(*stored));
}

Expected<std::optional<std::string>, model::Error> Store::session_from_item(std::optional<std::string> item) {
  if (held_session_) return *held_session_;
  if (item) return item;
  // Nothing in the credential store: a session row can only be there if it
  // appeared after opening; move it now, as opening does.
  auto legacy = read_legacy_session_row();
  if (!legacy) return fail(std::move(legacy).error());
  if (!*legacy) return std::optional<std::string>();
  TOVLANE_TRY(move_legacy_session());
  return std::move(*legacy);
}

Expected<Unit, model::Error> Store::set_session(std::optional<std::string> session_json) {
  if (in_transaction_) {
    // The row deletion belongs to the transaction; the credential store
    // cannot roll back, so its change waits for the COMMIT.
    TOVLANE_TRY(delete_legacy_session_row());
    held_session_ = std::move(session_json);
    return Unit{};
  }
  TOVLANE_TRY(apply_to_credentials(session_json));
  return delete_legacy_session_row();
}

Expected<Unit, model::Error> Store::apply_to_credentials(
    const std::optional<std::string>& session_json) {
  auto done = session_json ? credentials_->write(*session_json) : credentials_->erase();
  if (!done) return fail(credential_failure(std::move(done).error()));
  session_changes_->written(account_of(session_json));
  return Unit{};
}

Expected<std::optional<std::string>, model::Error> Store::held_credentials() {
  auto stored = credentials_->read();
  if (!stored) return fail(credential_failure(std::move(stored).error()));
  return std::move(*stored);
}

Expected<Unit, model::Error> Store::move_legacy_session() {
  auto legacy = read_legacy_session_row();
  if (!legacy) return fail(std::move(legacy).error());
  if (!*legacy) return Unit{};
  auto stored = credentials_->read();
  if (!stored) return fail(credential_failure(std::move(stored).error()));
  // A session already in the credential store is the newer one.
  if (!*stored) TOVLANE_TRY(apply_to_credentials(*legacy));
  TOVLANE_TRY(execute_batch(connection_.get(), "PRAGMA secure_delete = ON"));
  auto deleted = delete_legacy_session_row();
  TOVLANE_TRY(execute_batch(connection_.get(), "PRAGMA secure_delete = OFF"));
  if (!deleted) return deleted;
  // The tokens must not linger in the file either: secure_delete zeroes the
  // freed cell, and truncating the write-ahead log drops the frames that
  // still hold the old page.
  return execute_batch(connection_.get(), "PRAGMA wal_checkpoint(TRUNCATE)");
}

// The session text of the device setting "session"; none when there is no
// such row or it holds null.
Expected<std::optional<std::string>, model::Error> Store::read_legacy_session_row() {
  auto has_table = has_device_settings();
  if (!has_table) return fail(std::move(has_table).error());
  if (!*has_table) return std::optional<std::string>();
  auto statement = prepare("SELECT value FROM device_settings WHERE key = ?1");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, kSessionKey));
  auto has_row = statement->step();
  if (!has_row) return fail(std::move(has_row).error());
  if (!*has_row) return std::optional<std::string>();
  auto text = statement->text(0);
  if (!text) return fail(std::move(text).error());
  if (is_json_null(*text)) return std::optional<std::string>();
  return std::optional<std::string>(std::move(*text));
}

Expected<Unit, model::Error> Store::delete_legacy_session_row() {
  auto has_table = has_device_settings();
  if (!has_table) return fail(std::move(has_table).error());
  if (!*has_table) return Unit{};
  auto statement = prepare("DELETE FROM device_settings WHERE key = ?1");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, kSessionKey));
  return statement->run();
}

// A file at a version we do not know (above ours, or negative) may lack the
// table altogether.
Expected<bool, model::Error> Store::has_device_settings() {
  auto statement =
      prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'device_settings'");
  if (!statement) return fail(std::move(statement).error());
  return statement->step();
}

}  // namespace tovlane::store
