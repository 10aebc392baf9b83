// Settings of this device alone, one JSON text per key, never synced. A
// missing row is no failure: each reader has its never-stored value.
#include "core/base/json_reader.h"
#include "core/model/records_json.h"
#include "core/store/store.h"

namespace tovlane::store {
namespace {

// These are the keys of the stored rows, so changing one would make values already saved under it
// read as never stored.
constexpr std::string_view kNewItemsKey = "new_items";
constexpr std::string_view kUsageKey = "usage";
// Read (to move it) and deleted only; see store_session.cpp.
constexpr std::string_view kSessionKey = "session";

// Gives the model's reader the form device_setting() is called with here: JSON text in, a record
// or an error out.
json::Result<model::NewItems> decode_new_items(std::string_view text) {
  return json::decode(text, model::read_new_items);
}

json::Result<model::Usage> decode_usage(std::string_view text) {
  return json::decode(text, model::read_usage);
}

}  // namespace

// Gives the raw text without decoding it. None means there is no row; a stored JSON null comes
// back as the four letters of its text, and telling the two apart or not is left to the caller.
Expected<std::optional<std::string>, model::Error> Store::device_setting_text(std::string_view key) {
  auto statement = prepare("SELECT value FROM device_settings WHERE key = ?1");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, key));
  auto has_row = statement->step();
  if (!has_row) return fail(std::move(has_row).error());
  if (!*has_row) return std::optional<std::string>();
  auto text = statement->text(0);
  if (!text) return fail(std::move(text).error());
  return std::optional<std::string>(std::move(*text));
}

Expected<Unit, model::Error> Store::set_device_setting(std::string_view key,
                                                       std::string_view json_text) {
  // Checked before a statement is prepared, so session text passed here never reaches the
  // database.
  if (key == kSessionKey) {
    return fail(model::Error::storage("the session is kept in the credential store only"));
  }
  // Inserts the key or replaces its value in one statement, so a key keeps a single row. The text
  // is not parsed here; callers must pass valid JSON.
  auto statement = prepare(
      "INSERT INTO device_settings (key, value) VALUES (?1, ?2) "
      "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, key));
  TOVLANE_TRY(statement->bind_text(2, json_text));
  return statement->run();
}

Expected<model::NewItems, model::Error> Store::new_items() {
  auto stored = device_setting(kNewItemsKey, decode_new_items);
  // Only a missing row falls back to the default below. A failed read is passed on, so damaged
  // data is not mistaken for a setting that was never stored.
  if (!stored) return fail(std::move(stored).error());
  return stored->value_or(model::NewItems{});
}

Expected<Unit, model::Error> Store::set_new_items(const model::NewItems& new_items) {
  return set_device_setting(kNewItemsKey, model::serialize(new_items));
}

Expected<model::Usage, model::Error> Store::usage() {
  auto stored = device_setting(kUsageKey, decode_usage);
  if (!stored) return fail(std::move(stored).error());
  // A default-built record stands in for a missing row; it is not written back.
  return stored->value_or(model::Usage{});
}

Expected<Unit, model::Error> Store::set_usage(const model::Usage& usage) {
  return set_device_setting(kUsageKey, model::serialize(usage));
}

}  // namespace tovlane::store
