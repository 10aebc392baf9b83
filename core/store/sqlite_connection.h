#pragma once
// The one SQLite connection of a store: owned by a handle that closes it, and
// the few whole-connection operations the store needs.
#include <sqlite3.h>

#include <memory>
#include <string>

#include "core/base/expected.h"
#include "core/model/error.h"

namespace tovlane::store {

struct CloseConnection {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// `Storage` with the connection's last error message.
model::Error storage_error(sqlite3* db);
// `Storage` with SQLite's text for a result code (when there is no connection).
model::Error storage_error(int result_code);

// Opens (creating when missing) the file at `path` read-write, without
// SQLite's connection mutex (the list lock serialises every use), with
// extended result codes and a 5000 ms busy timeout.
Expected<Connection, model::Error> open_connection(const std::string& path);

// Runs SQL text of one or more statements in order, stopping at the first
// that fails.
Expected<Unit, model::Error> execute_batch(sqlite3* db, const std::string& sql);

}  // namespace tovlane::store
