#pragma once
// One prepared SQLite statement, finalised when it goes out of scope.
// Parameters are positional (?1, ?2 ...) and counted from 1; columns from 0.
// Every failure is `Storage` with SQLite's message.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/expected.h"
#include "core/model/error.h"

namespace tovlane::store {

class StatementCache;

class Statement {
 public:
  // Prepares the first statement of `sql` on `db`.
  static Expected<Statement, model::Error> prepare(sqlite3* db, std::string_view sql);
  // The same, taken from `cache` when it keeps one, and given back to it
  // reset (its bindings cleared) when it goes out of scope. The cache must
  // outlive the statement.
  static Expected<Statement, model::Error> prepare(sqlite3* db, std::string_view sql, StatementCache& cache);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Text is bound as the bytes given, whether or not they are UTF-8.
  Expected<Unit, model::Error> bind_text(int index, std::string_view text);
  Expected<Unit, model::Error> bind_int64(int index, std::int64_t value);
  Expected<Unit, model::Error> bind_null(int index);
  Expected<Unit, model::Error> bind_optional_text(int index, const std::optional<std::string>& text);
  Expected<Unit, model::Error> bind_optional_int64(int index, std::optional<std::int64_t> value);

  // Advances to the next row: true when a row is ready, false when done.
  Expected<bool, model::Error> step();
  // Steps until the statement is done (for statements that return no rows).
  Expected<Unit, model::Error> run();
  // Makes the statement ready to run again with new bindings (all cleared),
  // so that a loop prepares it once rather than once a row.
  void reset();

  // Readers of the current row. A value of another type where text or an
  // integer is required fails; NULL reads as none in the optional readers.
  bool is_null(int column) const;
  Expected<std::string, model::Error> text(int column) const;
  Expected<std::optional<std::string>, model::Error> optional_text(int column) const;
  Expected<std::int64_t, model::Error> int64(int column) const;
  Expected<std::optional<std::int64_t>, model::Error> optional_int64(int column) const;

 private:
  Statement(sqlite3* db, sqlite3_stmt* statement, StatementCache* home = nullptr)
      : db_(db), statement_(statement), home_(home) {}
  Expected<Unit, model::Error> check_bind(int result) const;
  // Finalises the statement, or gives it back to its cache.
  void release();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
  StatementCache* home_ = nullptr;
};

}  // namespace tovlane::store
