/*
 * Opens the database and turns SQLite's result codes into Storage errors. The path is encoded as a
 * URI before opening, and the raw handle gets its owner before the result is checked, so each
 * later early return closes it.
 */
#include "core/store/sqlite_connection.h"

#include "core/store/sqlite_path.h"

namespace tovlane::store {
namespace {

constexpr int kBusyTimeoutMs = 5000;

}  // namespace

model::Error storage_error(sqlite3* db) { return model::Error::storage(sqlite3_errmsg(db)); }

model::Error storage_error(int result_code) {
  return model::Error::storage(sqlite3_errstr(result_code));
}

Expected<Connection, model::Error> open_connection(const std::string& path) {
  const std::optional<std::string> uri = sqlite_file_uri(path);
  if (!uri) return fail(model::Error::storage("the database path holds a NUL byte"));

  sqlite3* raw = nullptr;
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int opened = sqlite3_open_v2(uri->c_str(), &raw, flags, nullptr);
  Connection connection(raw);  // closed on every path, failed opens included
  if (opened != SQLITE_OK) {
    // A failed open usually still gives a handle with the detailed message; without one only the
    // code's general text is left.
    return fail(connection ? storage_error(connection.get()) : storage_error(opened));
  }
  sqlite3_extended_result_codes(connection.get(), 1);
  if (sqlite3_busy_timeout(connection.get(), kBusyTimeoutMs) != SQLITE_OK) {
    return fail(storage_error(connection.get()));
  }
  return connection;
}

Expected<Unit, model::Error> execute_batch(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  if (result == SQLITE_OK) return Unit{};
  std::string text = message ? message : sqlite3_errstr(result);
  // The text was copied above; the message from sqlite3_exec must be freed by its caller, and
  // freeing null does nothing.
  sqlite3_free(message);
  return fail(model::Error::storage(std::move(text)));
}

}  // namespace tovlane::store
