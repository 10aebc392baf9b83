#pragma once
// The database's tables and the migrations that bring an older file to the
// current version (SQLite's user_version).
#include <sqlite3.h>

#include <cstdint>

#include "core/base/expected.h"
#include "core/model/error.h"

namespace tovlane::store {

inline constexpr std::int64_t kSchemaVersion = 8;

// Creates the base tables when missing, then runs every migration from the
// file's version up to kSchemaVersion, each in a transaction of its own that
// also records its version, then creates the indexes that are missing
// (without a version of their own). A file at a later or a negative version
// is left as it is. On a failed migration its transaction is still open: the caller
// closes the connection, which rolls it back.
Expected<Unit, model::Error> bring_schema_up_to_date(sqlite3* db);

// The file's user_version.
Expected<std::int64_t, model::Error> read_schema_version(sqlite3* db);

}  // namespace tovlane::store
