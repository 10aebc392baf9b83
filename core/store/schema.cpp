#include "core/store/schema.h"

#include <array>
#include <string>

#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_statement.h"

namespace tovlane::store {
namespace {

// Each statement commits on its own; IF NOT EXISTS makes a reopen a no-op.
constexpr const char* kBaseSchema =
    "CREATE TABLE IF NOT EXISTS confirmed_items ("
    "id TEXT PRIMARY KEY, title TEXT NOT NULL, description TEXT, rank TEXT NOT NULL, "
    "status TEXT NOT NULL, removed INTEGER NOT NULL, version INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS pending_commands ("
    "seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, item_id TEXT NOT NULL, "
    "change TEXT NOT NULL, applied_version INTEGER);"
    "CREATE TABLE IF NOT EXISTS sync_state (key TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// kMigrations[k] brings a file from version k to version k + 1.
constexpr std::array<const char*, kSchemaVersion> kMigrations = {
    // 1: contexts and preferences; pending commands target more than items.
    "ALTER TABLE confirmed_items ADD COLUMN context_id TEXT; "
    "ALTER TABLE pending_commands RENAME COLUMN item_id TO target_id; "
    "ALTER TABLE pending_commands ADD COLUMN target_kind TEXT NOT NULL DEFAULT 'item'; "
    "CREATE TABLE confirmed_contexts (id TEXT PRIMARY KEY, name TEXT NOT NULL, "
    "colour TEXT NOT NULL, schedule TEXT NOT NULL, nudge_minutes INTEGER, "
    "removed INTEGER NOT NULL, version INTEGER NOT NULL); "
    "CREATE TABLE confirmed_preferences (id INTEGER PRIMARY KEY CHECK (id = 1), "
    "preferences TEXT NOT NULL, version INTEGER NOT NULL);",
    // 2: pins.
    "CREATE TABLE pinned_items (item_id TEXT PRIMARY KEY);",
    // 3: snoozes.
    "ALTER TABLE confirmed_items ADD COLUMN snoozed_until TEXT;",
    // 4: notes.
    "ALTER TABLE confirmed_items ADD COLUMN notes TEXT NOT NULL DEFAULT '[]';",
    // 5: settings of this computer.
    "CREATE TABLE device_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
    // 6: next actions.
    "ALTER TABLE confirmed_items ADD COLUMN actions TEXT NOT NULL DEFAULT '[]';",
    // 7: completion and queue times; commands already queued get this moment.
    "ALTER TABLE confirmed_items ADD COLUMN completed_at TEXT; "
    "ALTER TABLE pending_commands ADD COLUMN queued_at TEXT; "
    "UPDATE pending_commands SET queued_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now');",
    // 8: a completed item without its completion time means the cursor was
    // taken before completion times were synced: pull everything again.
    "DELETE FROM sync_state WHERE key = 'cursor' AND EXISTS (SELECT 1 FROM confirmed_items "
    "WHERE status = 'completed' AND completed_at IS NULL AND removed = 0);",
};

// Indexes need no migration: every build reads a file that has them, so they
// are created whenever one is missing, at the current version only.
// The push takes the oldest unsent commands from the front of a queue that
// may hold many sent ones awaiting their confirmed rows.
constexpr const char* kIndexes =
    "CREATE INDEX IF NOT EXISTS pending_commands_unsent ON pending_commands (seq) "
    "WHERE applied_version IS NULL;";

std::string migration_batch(std::int64_t from_version) {
  return "BEGIN; " + std::string(kMigrations[static_cast<std::size_t>(from_version)]) +
         " PRAGMA user_version = " + std::to_string(from_version + 1) + "; COMMIT;";
}

}  // namespace

Expected<std::int64_t, model::Error> read_schema_version(sqlite3* db) {
  auto statement = Statement::prepare(db, "PRAGMA user_version");
  if (!statement) return fail(std::move(statement).error());
  auto has_row = statement->step();
  if (!has_row) return fail(std::move(has_row).error());
  if (!*has_row) return fail(model::Error::storage("PRAGMA user_version returned no row"));
  return statement->int64(0);
}

Expected<Unit, model::Error> bring_schema_up_to_date(sqlite3* db) {
  TOVLANE_TRY(execute_batch(db, kBaseSchema));
  auto version = read_schema_version(db);
  if (!version) return fail(std::move(version).error());
  // A newer file (or one with a version we never wrote) is used as it is.
  if (*version < 0 || *version > kSchemaVersion) return Unit{};
  for (std::int64_t from = *version; from < kSchemaVersion; ++from) {
    TOVLANE_TRY(execute_batch(db, migration_batch(from)));
  }
  return execute_batch(db, kIndexes);
}

}  // namespace tovlane::store
