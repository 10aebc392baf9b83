/*
 * Opens stores on scratch files and checks what is left on disk, mostly through a second, raw
 * SQLite connection. The migration tests write an old schema with rows, let Store::open bring it
 * forward, then compare the result with the same table description a new file must match. Others
 * make a migration collide with an existing table, offer unknown versions or damaged bytes, or use
 * awkward paths. Raw connections and stores are mostly confined to a block or a single statement,
 * so that one is closed before the next opens the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "core/base/clock.h"
#include "core/store/memory_credential_store.h"
#include "core/store/parse_time.h"
#include "core/store/store.h"
#include "core/store/testing/scratch.h"

namespace tovlane::store {
namespace {

using testing::RawDatabase;
using testing::ScratchDir;

// Gives each opening its own empty credential store, so no session carries over from one opening
// to the next. Where a test only checks ok(), the returned store is a temporary and is gone by the
// end of that statement.
Expected<Store, model::Error> open_store(const std::string& path) {
  return Store::open(path, std::make_shared<MemoryCredentialStore>());
}

// name|type|notnull|default|pk for every column, in table order.
std::vector<std::string> columns(RawDatabase& db, const std::string& table) {
  // notnull is quoted because NOTNULL is also an SQLite operator. The rows come back as one string
  // each, with the columns joined by | and SQL nulls spelled NULL.
  return db.rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" +
                 table + "')");
}

// The column order is part of the expectation: a migrated file and a new one must agree on it,
// which is why completed_at stands last and target_kind comes after applied_version. The TEXT
// primary keys show 0 for notnull, since SQLite does not imply NOT NULL for them.
const std::map<std::string, std::vector<std::string>> kTablesAtVersion8 = {
    {"confirmed_items",
     {"id|TEXT|0|NULL|1", "title|TEXT|1|NULL|0", "description|TEXT|0|NULL|0",
      "rank|TEXT|1|NULL|0", "status|TEXT|1|NULL|0", "removed|INTEGER|1|NULL|0",
      "version|INTEGER|1|NULL|0", "context_id|TEXT|0|NULL|0", "snoozed_until|TEXT|0|NULL|0",
      "notes|TEXT|1|'[]'|0", "actions|TEXT|1|'[]'|0", "completed_at|TEXT|0|NULL|0"}},
    {"pending_commands",
     {"seq|INTEGER|0|NULL|1", "id|TEXT|1|NULL|0", "target_id|TEXT|1|NULL|0",
      "change|TEXT|1|NULL|0", "applied_version|INTEGER|0|NULL|0",
      "target_kind|TEXT|1|'item'|0", "queued_at|TEXT|0|NULL|0"}},
    {"sync_state", {"key|TEXT|0|NULL|1", "value|INTEGER|1|NULL|0"}},
    {"confirmed_contexts",
     {"id|TEXT|0|NULL|1", "name|TEXT|1|NULL|0", "colour|TEXT|1|NULL|0",
      "schedule|TEXT|1|NULL|0", "nudge_minutes|INTEGER|0|NULL|0", "removed|INTEGER|1|NULL|0",
      "version|INTEGER|1|NULL|0"}},
    {"confirmed_preferences",
     {"id|INTEGER|0|NULL|1", "preferences|TEXT|1|NULL|0", "version|INTEGER|1|NULL|0"}},
    {"pinned_items", {"item_id|TEXT|0|NULL|1"}},
    {"device_settings", {"key|TEXT|0|NULL|1", "value|TEXT|1|NULL|0"}},
};

// The common end state for new, reopened and migrated files. A schema change has to update the
// version here together with the table map, and add to the last query if it brings an index, view
// or trigger.
void expect_current_schema(const std::string& path) {
  RawDatabase db(path);
  EXPECT_EQ(db.user_version(), 8);
  std::vector<std::string> expected_tables;
  // The map iterates in byte order of the names, the same order ORDER BY name gives below, so the
  // collected names can be compared as a list.
  for (const auto& [table, expected_columns] : kTablesAtVersion8) {
    expected_tables.push_back(table);
    EXPECT_EQ(columns(db, table), expected_columns) << table;
  }
  // Comparing the whole list also catches a table that should not be there, which the loop above
  // cannot see. The filter leaves out sqlite_sequence, which SQLite adds for the AUTOINCREMENT key
  // of pending_commands.
  EXPECT_EQ(db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                    "'sqlite_%' ORDER BY name"),
            expected_tables);
  // Besides the indexes SQLite makes for the declared keys, the one on the
  // unsent commands; no views or triggers.
  EXPECT_EQ(db.rows("SELECT type || '|' || name || '|' || tbl_name FROM sqlite_master WHERE type IN "
                    "('view', 'trigger') OR (type = 'index' AND name NOT LIKE 'sqlite_autoindex_%')"),
            std::vector<std::string>{"index|pending_commands_unsent|pending_commands"});
}

TEST(StoreSchema, NewFileIsCreatedAtTheCurrentVersion) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  {
    auto store = open_store(path);
    ASSERT_TRUE(store.ok()) << store.error().message();
  }
  expect_current_schema(path);
  RawDatabase db(path);
  // WAL mode is recorded in the database file, so a connection that did not set it still reports
  // it.
  EXPECT_EQ(db.value("PRAGMA journal_mode"), "wal");
}

TEST(StoreSchema, ReopeningChangesNothing) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  ASSERT_TRUE(open_store(path).ok());
  {
    RawDatabase db(path);
    // The time is written with +00:00, while the migration stamps with Z, so a new stamp could not
    // be mistaken for this value.
    db.exec("INSERT INTO pending_commands (id, target_id, change, queued_at) "
            "VALUES ('c1', 't1', '{}', '2025-03-01T08:30:00+00:00')");
    db.exec("INSERT INTO sync_state (key, value) VALUES ('cursor', 7)");
    // A completed item with removed 0 and no completed_at is just what makes migration 8 drop the
    // cursor. With it in place, a cursor still at 7 after reopening shows that the rule did not
    // run.
    db.exec("INSERT INTO confirmed_items (id, title, rank, status, removed, version) "
            "VALUES ('i1', 'Done', 'M', 'completed', 0, 1)");
  }
  ASSERT_TRUE(open_store(path).ok());
  RawDatabase db(path);
  // No migration ran again: neither the stamp of 7 nor the cursor rule of 8.
  EXPECT_EQ(db.value("SELECT queued_at FROM pending_commands"), "2025-03-01T08:30:00+00:00");
  EXPECT_EQ(db.value("SELECT value FROM sync_state WHERE key = 'cursor'"), "7");
  expect_current_schema(path);
}

// The push reads the oldest unsent commands through the index on them, not
// by walking past every sent command queued before them.
TEST(StoreSchema, TheUnsentCommandsAreFoundThroughTheirIndex) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  ASSERT_TRUE(open_store(path).ok());
  RawDatabase db(path);
  std::string plan;
  // Each row of the plan ends in a readable detail text; the steps are joined so that the whole
  // plan can be searched and printed on failure.
  for (const std::string& step : db.rows("EXPLAIN QUERY PLAN SELECT id, target_kind, target_id, change, "
                                         "applied_version, queued_at FROM pending_commands "
                                         "WHERE applied_version IS NULL ORDER BY seq LIMIT 100"))
    plan += step + "; ";
  EXPECT_NE(plan.find("USING INDEX pending_commands_unsent"), std::string::npos) << plan;
  // SQLite reports a TEMP B-TREE when it has to sort. Its absence means that the index already
  // delivers the rows in seq order, so LIMIT 100 can stop early and need not collect every unsent
  // command first.
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

// A file at the current version from a build before the index gets it at
// its version; one that has it opens as it is.
TEST(StoreSchema, TheIndexIsAddedWithoutAVersionOfItsOwn) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  ASSERT_TRUE(open_store(path).ok());
  {
    RawDatabase db(path);
    // Dropping the index leaves user_version at 8, so no migration is due and the index has to be
    // restored by other means.
    db.exec("DROP INDEX pending_commands_unsent");
    // One command is sent (applied_version 4) and one is not, so the query at the end can tell
    // whether the rebuilt index takes in rows that were there before it.
    db.exec("INSERT INTO pending_commands (id, target_id, change, applied_version) VALUES "
            "('c1', 't1', '{}', 4), ('c2', 't1', '{}', NULL)");
  }
  ASSERT_TRUE(open_store(path).ok());
  expect_current_schema(path);
  // The second opening finds the index present and must neither fail on it nor add another.
  ASSERT_TRUE(open_store(path).ok());
  expect_current_schema(path);
  RawDatabase db(path);
  // INDEXED BY makes the statement fail if SQLite cannot use that index, so getting c2 back proves
  // that the index exists and serves this condition.
  EXPECT_EQ(db.rows("SELECT id FROM pending_commands INDEXED BY pending_commands_unsent "
                    "WHERE applied_version IS NULL ORDER BY seq"),
            std::vector<std::string>{"c2"});
}

// Fixtures as older versions of the app left them, with rows.
constexpr const char* kVersion0 =
    "CREATE TABLE confirmed_items (id TEXT PRIMARY KEY, title TEXT NOT NULL, description TEXT, "
    "rank TEXT NOT NULL, status TEXT NOT NULL, removed INTEGER NOT NULL, version INTEGER NOT "
    "NULL);"
    "CREATE TABLE pending_commands (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL "
    "UNIQUE, item_id TEXT NOT NULL, change TEXT NOT NULL, applied_version INTEGER);"
    "CREATE TABLE sync_state (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT INTO confirmed_items VALUES ('i1', 'Buy milk', 'two', 'M', 'open', 0, 3);"
    "INSERT INTO confirmed_items VALUES ('i2', 'Old', NULL, 'N', 'completed', 0, 4);"
    "INSERT INTO pending_commands (id, item_id, change, applied_version) "
    "VALUES ('c1', 'i1', '{\"type\":\"x\"}', NULL), ('c2', 'i2', '{\"type\":\"y\"}', 5);"
    "INSERT INTO sync_state VALUES ('cursor', 42);";

// Has contexts, preferences and pins, but no notes, actions, queued_at, completed_at or
// device_settings. Its single item is open, so the cursor must survive migration 8. user_version
// is set explicitly; the version 0 fixture leaves it out and relies on SQLite's default of 0.
constexpr const char* kVersion3 =
    "CREATE TABLE confirmed_items (id TEXT PRIMARY KEY, title TEXT NOT NULL, description TEXT, "
    "rank TEXT NOT NULL, status TEXT NOT NULL, removed INTEGER NOT NULL, version INTEGER NOT "
    "NULL, context_id TEXT, snoozed_until TEXT);"
    "CREATE TABLE pending_commands (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL "
    "UNIQUE, target_id TEXT NOT NULL, change TEXT NOT NULL, applied_version INTEGER, "
    "target_kind TEXT NOT NULL DEFAULT 'item');"
    "CREATE TABLE sync_state (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "CREATE TABLE confirmed_contexts (id TEXT PRIMARY KEY, name TEXT NOT NULL, colour TEXT NOT "
    "NULL, schedule TEXT NOT NULL, nudge_minutes INTEGER, removed INTEGER NOT NULL, version "
    "INTEGER NOT NULL);"
    "CREATE TABLE confirmed_preferences (id INTEGER PRIMARY KEY CHECK (id = 1), preferences TEXT "
    "NOT NULL, version INTEGER NOT NULL);"
    "CREATE TABLE pinned_items (item_id TEXT PRIMARY KEY);"
    "INSERT INTO confirmed_items VALUES ('i1', 'Call', NULL, 'M', 'open', 0, 3, 'x1', "
    "'2025-03-01T08:30:00Z');"
    "INSERT INTO pending_commands (id, target_id, change, target_kind) "
    "VALUES ('c1', 'x1', '{}', 'context');"
    "INSERT INTO confirmed_contexts VALUES ('x1', 'Work', 'sky', '[]', 30, 0, 2);"
    "INSERT INTO confirmed_preferences VALUES (1, '{}', 9);"
    "INSERT INTO pinned_items VALUES ('i1');"
    "INSERT INTO sync_state VALUES ('cursor', 42);"
    "PRAGMA user_version = 3;";

// Lacks only queued_at and completed_at compared with version 8. It holds no items or commands, so
// each test adds the ones its migration should act on; the cursor and the usage setting are there
// to show what is kept.
constexpr const char* kVersion6Schema =
    "CREATE TABLE confirmed_items (id TEXT PRIMARY KEY, title TEXT NOT NULL, description TEXT, "
    "rank TEXT NOT NULL, status TEXT NOT NULL, removed INTEGER NOT NULL, version INTEGER NOT "
    "NULL, context_id TEXT, snoozed_until TEXT, notes TEXT NOT NULL DEFAULT '[]', actions TEXT "
    "NOT NULL DEFAULT '[]');"
    "CREATE TABLE pending_commands (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL "
    "UNIQUE, target_id TEXT NOT NULL, change TEXT NOT NULL, applied_version INTEGER, "
    "target_kind TEXT NOT NULL DEFAULT 'item');"
    "CREATE TABLE sync_state (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "CREATE TABLE confirmed_contexts (id TEXT PRIMARY KEY, name TEXT NOT NULL, colour TEXT NOT "
    "NULL, schedule TEXT NOT NULL, nudge_minutes INTEGER, removed INTEGER NOT NULL, version "
    "INTEGER NOT NULL);"
    "CREATE TABLE confirmed_preferences (id INTEGER PRIMARY KEY CHECK (id = 1), preferences TEXT "
    "NOT NULL, version INTEGER NOT NULL);"
    "CREATE TABLE pinned_items (item_id TEXT PRIMARY KEY);"
    "CREATE TABLE device_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "INSERT INTO sync_state VALUES ('cursor', 42);"
    "INSERT INTO device_settings VALUES ('usage', '{\"share\":false}');"
    "PRAGMA user_version = 6;";

// In version 0 a command names its target in item_id. After migrating, the same value is in
// target_id with the kind 'item', and seq, change and applied_version are unchanged, so c1 is
// still unsent and c2 still applied at 5.
TEST(StoreMigrations, Version0KeepsItsRowsAndPendingCommandsBecomeItemCommands) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  // The temporary connection closes at the end of this statement, before the store opens the file.
  RawDatabase(path).exec(kVersion0);
  ASSERT_TRUE(open_store(path).ok());
  expect_current_schema(path);
  RawDatabase db(path);
  EXPECT_EQ(db.rows("SELECT seq, id, target_id, target_kind, change, applied_version "
                    "FROM pending_commands ORDER BY seq"),
            (std::vector<std::string>{"1|c1|i1|item|{\"type\":\"x\"}|NULL",
                                      "2|c2|i2|item|{\"type\":\"y\"}|5"}));
  EXPECT_EQ(db.rows("SELECT id, title, description, rank, status, removed, version, context_id, "
                    "snoozed_until, notes, actions, completed_at FROM confirmed_items ORDER BY id"),
            (std::vector<std::string>{"i1|Buy milk|two|M|open|0|3|NULL|NULL|[]|[]|NULL",
                                      "i2|Old|NULL|N|completed|0|4|NULL|NULL|[]|[]|NULL"}));
  // i2 is completed without a completion time: the cursor is dropped.
  EXPECT_EQ(db.rows("SELECT key FROM sync_state"), std::vector<std::string>{});
}

TEST(StoreMigrations, Version3RunsTheLaterMigrationsAndKeepsItsRows) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  RawDatabase(path).exec(kVersion3);
  ASSERT_TRUE(open_store(path).ok());
  expect_current_schema(path);
  RawDatabase db(path);
  EXPECT_EQ(db.rows("SELECT id, context_id, snoozed_until, notes, actions, completed_at "
                    "FROM confirmed_items"),
            std::vector<std::string>{"i1|x1|2025-03-01T08:30:00Z|[]|[]|NULL"});
  // This command targets a context, so its stored kind must survive and not fall back to the
  // column default 'item'.
  EXPECT_EQ(db.rows("SELECT id, target_id, target_kind FROM pending_commands"),
            std::vector<std::string>{"c1|x1|context"});
  EXPECT_EQ(db.rows("SELECT * FROM confirmed_contexts"),
            std::vector<std::string>{"x1|Work|sky|[]|30|0|2"});
  EXPECT_EQ(db.rows("SELECT * FROM confirmed_preferences"), std::vector<std::string>{"1|{}|9"});
  EXPECT_EQ(db.rows("SELECT * FROM pinned_items"), std::vector<std::string>{"i1"});
  EXPECT_EQ(db.rows("SELECT * FROM sync_state"), std::vector<std::string>{"cursor|42"});
}

// Whole seconds, the same resolution as the stamp. If opening runs from 100.7 to 101.2, the bounds
// are 100 and 101, and a stamp cut to either second passes without a tolerance.
std::int64_t unix_now() { return SystemClock().now().seconds(); }

TEST(StoreMigrations, Version6StampsQueuedCommandsWithTheMigrationTime) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  {
    RawDatabase db(path);
    db.exec(kVersion6Schema);
    // Neither command can carry a queue time, because this schema has no column for one; the
    // migration has to supply it.
    db.exec("INSERT INTO pending_commands (id, target_id, change) VALUES ('c1', 'i1', '{}'), "
            "('c2', 'i2', '{}')");
  }
  const std::int64_t before = unix_now();
  ASSERT_TRUE(open_store(path).ok());
  const std::int64_t after = unix_now();
  expect_current_schema(path);
  RawDatabase db(path);
  const auto stamps = db.rows("SELECT queued_at FROM pending_commands ORDER BY seq");
  ASSERT_EQ(stamps.size(), 2u);
  // Both commands get one time for the whole migration, not a clock reading per row.
  EXPECT_EQ(stamps[0], stamps[1]);
  // Twenty characters leave no room for a fraction or a numeric offset; the +00:00 form would take
  // 25. The check must stop the test here, since back() on an empty string is undefined.
  ASSERT_EQ(stamps[0].size(), 20u) << stamps[0];  // YYYY-MM-DDTHH:MM:SSZ
  EXPECT_EQ(stamps[0].back(), 'Z');
  const std::optional<Timestamp> stamp = parse_time(stamps[0]);
  ASSERT_TRUE(stamp.has_value()) << stamps[0];
  EXPECT_GE(stamp->seconds(), before);
  EXPECT_LE(stamp->seconds(), after);
  EXPECT_EQ(db.rows("SELECT * FROM device_settings"),
            std::vector<std::string>{"usage|{\"share\":false}"});
}

// One input to the cursor rule. The test puts items straight after VALUES, so each tuple must
// follow its column list: id, title, rank, status, removed, version. A completion time cannot be
// given, as the version 6 table has no such column.
struct CursorCase {
  const char* name;
  const char* items;  // rows of confirmed_items (id, status, removed, completed_at)
  bool cursor_kept;
};

// GoogleTest finds this overload by argument type and prints the case name in failures; without it
// the struct would be dumped as raw bytes.
void PrintTo(const CursorCase& value, std::ostream* out) { *out << value.name; }

class CursorRule : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorRule, DropsTheCursorOnlyForALiveCompletedItemWithoutCompletionTime) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  {
    RawDatabase db(path);
    db.exec(kVersion6Schema);
    db.exec(std::string("INSERT INTO confirmed_items (id, title, rank, status, removed, version) "
                        "VALUES ") + GetParam().items);
  }
  ASSERT_TRUE(open_store(path).ok());
  RawDatabase db(path);
  // A dropped cursor means that the row is deleted, not set to 0, so the expected result is an
  // empty list.
  EXPECT_EQ(db.rows("SELECT value FROM sync_state WHERE key = 'cursor'"),
            GetParam().cursor_kept ? std::vector<std::string>{"42"} : std::vector<std::string>{});
}

// In the first case one live completed item is enough to drop the cursor, although the other is
// open. A removed flag of 1 exempts the completed item in the second, and the last two have no
// status equal to 'completed', so all three keep 42.
INSTANTIATE_TEST_SUITE_P(
    Migration8, CursorRule,
    ::testing::Values(
        CursorCase{"CompletedLive", "('a', 't', 'M', 'completed', 0, 1), ('b', 't', 'N', 'open', 0, 1)",
                   false},
        CursorCase{"CompletedRemoved", "('a', 't', 'M', 'completed', 1, 1)", true},
        CursorCase{"OnlyOpen", "('a', 't', 'M', 'open', 0, 1)", true},
        // Status is compared exactly, as the row readers do.
        CursorCase{"CapitalisedStatus", "('a', 't', 'M', 'Completed', 0, 1)", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each migration commits on its own, so a failure at 5 keeps the work of 4. Going from 3, the file
// must end at version 4, not back at 3 and not part of the way into 5.
TEST(StoreMigrations, AFailedMigrationLeavesTheFileAtTheLastCommittedVersion) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  {
    RawDatabase db(path);
    db.exec(kVersion3);
    // Migration 5 creates this table, so it fails after 4 has committed.
    db.exec("CREATE TABLE device_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "INSERT INTO device_settings VALUES ('stray', '1');");
  }
  auto failed = open_store(path);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), model::Error::Kind::Storage);
  // The text after the prefix is SQLite's own message, which shows that the planted table caused
  // the failure and not something earlier.
  EXPECT_EQ(failed.error().message(),
            "storage failed: table device_settings already exists");
  {
    RawDatabase db(path);
    EXPECT_EQ(db.user_version(), 4);
    // The notes column came with migration 4, and the existing row already reads its default, so
    // that step was committed in full.
    EXPECT_EQ(db.value("SELECT notes FROM confirmed_items WHERE id = 'i1'"), "[]");
    EXPECT_EQ(db.value("SELECT count(*) FROM pragma_table_info('confirmed_items') "
                       "WHERE name = 'actions'"),
              "0");
    EXPECT_EQ(db.rows("SELECT * FROM sync_state"), std::vector<std::string>{"cursor|42"});
    // Once the obstacle is gone, the next open carries on from version 4.
    db.exec("DROP TABLE device_settings");
  }
  ASSERT_TRUE(open_store(path).ok());
  expect_current_schema(path);
}

TEST(StoreMigrations, AFailingFirstMigrationLeavesVersion0Untouched) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  {
    RawDatabase db(path);
    db.exec(kVersion0);
    // Migration 1 creates confirmed_contexts, so this stub makes it fail partway, after other
    // statements of the same migration have run.
    db.exec("CREATE TABLE confirmed_contexts (id TEXT PRIMARY KEY)");
  }
  auto failed = open_store(path);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), model::Error::Kind::Storage);
  RawDatabase db(path);
  // SQLite keeps user_version under the transaction too, so version and schema roll back together.
  // A version that had moved alone would make the next open skip the work that was undone.
  EXPECT_EQ(db.user_version(), 0);
  // Migration 1's earlier statements were rolled back with it.
  EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info('pending_commands') ORDER BY cid"),
            (std::vector<std::string>{"seq", "id", "item_id", "change", "applied_version"}));
  // context_id is added by a migration after version 0, so finding no such column means that
  // confirmed_items was restored as well.
  EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info('confirmed_items') WHERE name = "
                    "'context_id'"),
            std::vector<std::string>{});
  EXPECT_EQ(db.rows("SELECT id FROM confirmed_items ORDER BY id"),
            (std::vector<std::string>{"i1", "i2"}));
}

class UnknownVersion : public ::testing::TestWithParam<int> {};

// Uses version 0 tables under a foreign version number. If opening ran a migration or created what
// is missing, the table list at the end would grow beyond these three.
TEST_P(UnknownVersion, OpensWithoutMigrating) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  {
    RawDatabase db(path);
    db.exec(kVersion0);
    db.exec("PRAGMA user_version = " + std::to_string(GetParam()));
  }
  auto store = open_store(path);
  ASSERT_TRUE(store.ok()) << store.error().message();
  // No device settings table here: the session simply reads as none.
  auto session = store->session();
  ASSERT_TRUE(session.ok()) << session.error().message();
  EXPECT_FALSE(session->has_value());
  RawDatabase db(path);
  EXPECT_EQ(db.user_version(), GetParam());
  EXPECT_EQ(db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                    "'sqlite_%' ORDER BY name"),
            (std::vector<std::string>{"confirmed_items", "pending_commands", "sync_state"}));
  EXPECT_EQ(db.rows("SELECT key, value FROM sync_state"), std::vector<std::string>{"cursor|42"});
}

// 9 is the first version above the current 8, and -1 stands for the negative ones.
INSTANTIATE_TEST_SUITE_P(LaterOrNegative, UnknownVersion, ::testing::Values(9, -1),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so -1 cannot be printed as it is.
                           return info.param < 0 ? std::string("Minus1") : "V" + std::to_string(info.param);
                         });

// The content is a std::string because it may hold NUL bytes, at which a C string would end.
struct DamagedCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const DamagedCase& value, std::ostream* out) { *out << value.name; }

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, FailsWithStorageAndIsLeftByteForByte) {
  ScratchDir dir;
  const std::string path = dir.file("tovlane.db");
  testing::write_file(path, GetParam().bytes);
  auto store = open_store(path);
  ASSERT_FALSE(store.ok());
  EXPECT_EQ(store.error().kind(), model::Error::Kind::Storage);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
  // rest of the message is left open.
  EXPECT_EQ(store.error().message().rfind("storage failed: ", 0), 0u);
  // An unreadable file must not be replaced by a new database or get a header written into it.
  EXPECT_EQ(testing::read_file(path), GetParam().bytes);
}

std::string sqlite_header_then_garbage() {
  // The literal has 15 visible characters, and the length of 16 takes in its terminating NUL,
  // which belongs to the SQLite magic string.
  std::string bytes("SQLite format 3", 16);  // with its NUL
  // Fills the rest up to 4096 bytes, so the magic string is right while every header field after
  // it is garbage. A check of the first 16 bytes alone would accept this file.
  bytes += std::string(4096 - 16, '\x5a');
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Store, DamagedFile,
    ::testing::Values(DamagedCase{"NotADatabase", std::string(3000, 'x') + "not a database"},
                      DamagedCase{"SqliteHeaderThenGarbage", sqlite_header_then_garbage()}),
    [](const auto& info) { return std::string(info.param.name); });

// SQLite creates a missing file but not a missing folder, and opening must not create the folder
// on its own either.
TEST(StoreOpen, FailsWhenTheFolderIsMissing) {
  ScratchDir dir;
  auto store = open_store(dir.file("missing/tovlane.db"));
  ASSERT_FALSE(store.ok());
  EXPECT_EQ(store.error().kind(), model::Error::Kind::Storage);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST(StoreOpen, RefusesAPathWithANulByte) {
  ScratchDir dir;
  // SQLite takes the path as a C string, so this one would end at the NUL and open the file "a".
  // The empty folder afterwards shows that no such file was made.
  auto store = open_store(dir.file("a") + std::string(1, '\0') + "b");
  ASSERT_FALSE(store.ok());
  EXPECT_EQ(store.error().kind(), model::Error::Kind::Storage);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Names that mean something in a URI, or are not UTF-8, name exactly that file.
TEST(StoreOpen, UsesThePathAsTheBytesItIs) {
  ScratchDir dir;
  // Read as URIs, the first would lose its file: prefix, the second would become a read-only "a",
  // and %25 would turn into %. The last has a lone 0xE9 byte, which is not valid UTF-8. The file
  // system has to accept all of these names.
  for (const std::string name : {"file:x.db", "a?mode=ro#b.db", "50%25.db", "caf\xe9.db"}) {
    const std::string path = dir.file(name);
    auto store = open_store(path);
    ASSERT_TRUE(store.ok()) << name << ": " << store.error().message();
    EXPECT_TRUE(std::filesystem::exists(path)) << name;
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // Skips the companion files of WAL mode, which may or may not remain after a store has closed.
    if (name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos) {
      names.push_back(name);
    }
  }
  // directory_iterator gives no particular order. Comparing the full list then shows that no file
  // under a decoded or shortened name appeared beside the four.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"50%25.db", "a?mode=ro#b.db", "caf\xe9.db",
                                             "file:x.db"}));
}

// 08:30Z and 10:30+02:00 are the same instant, 1740817800, and .250 becomes 250,000,000
// nanoseconds. Missing, empty and malformed text all give nullopt, so a caller cannot tell them
// apart by the result.
TEST(ParseTime, ReadsBothStoredFormsAndAnyOffset) {
  EXPECT_EQ(parse_time(std::nullopt), std::nullopt);
  EXPECT_EQ(parse_time("2025-03-01T08:30:00Z"), Timestamp::from_unix(1740817800));
  EXPECT_EQ(parse_time("2025-03-01T10:30:00+02:00"), Timestamp::from_unix(1740817800));
  EXPECT_EQ(parse_time("2025-03-01T08:30:00.250+00:00"),
            Timestamp::from_unix(1740817800, 250'000'000));
  EXPECT_EQ(parse_time("soon"), std::nullopt);
  EXPECT_EQ(parse_time(""), std::nullopt);
}

}  // namespace
}  // namespace tovlane::store
