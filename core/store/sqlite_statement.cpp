/*
 * Wraps a prepared SQLite statement from compiling through binding and stepping to reading
 * columns. When its owner lets go, a statement is finalized or, if it came with a cache, reset and
 * handed back for reuse. Bind before the first step, and read columns only after a step that
 * returned true. The text and integer readers check the stored type first, so SQLite's silent
 * conversions do not hide a wrong value.
 */
#include "core/store/sqlite_statement.h"

#include <utility>

#include "core/store/sqlite_connection.h"
#include "core/store/statement_cache.h"

namespace tovlane::store {
namespace {

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    default: return "NULL";
  }
}

model::Error wrong_type(sqlite3_stmt* statement, int column, const char* wanted) {
  const char* name = sqlite3_column_name(statement, column);
  return model::Error::storage(std::string("column ") + (name ? name : "?") + " holds " +
                               type_name(sqlite3_column_type(statement, column)) + ", not " +
                               wanted);
}

}  // namespace

// The length is passed because sql need not end in NUL. Only the first statement in the text is
// compiled and the rest is ignored, so batches go through execute_batch.
Expected<Statement, model::Error> Statement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* statement = nullptr;
  const int result =
      sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (result != SQLITE_OK) {
    sqlite3_finalize(statement);
    return fail(storage_error(db));
  }
  return Statement(db, statement);
}

Expected<Statement, model::Error> Statement::prepare(sqlite3* db, std::string_view sql,
                                                   StatementCache& cache) {
  // release() resets a statement and clears its bindings before giving it back, so a kept one
  // starts like a new one.
  if (sqlite3_stmt* kept = cache.take(db, sql)) return Statement(db, kept, &cache);
  auto prepared = prepare(db, sql);
  if (!prepared) return fail(std::move(prepared).error());
  // Set only after compiling succeeded; from here on release() gives the statement to the cache
  // instead of finalizing it.
  prepared->home_ = &cache;
  return std::move(*prepared);
}

// The source is left with a null statement_, which makes its release() do nothing, so the handle
// has one owner.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)), home_(other.home_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Moving onto itself would otherwise release the statement still in use.
  if (this != &other) {
    release();
    db_ = other.db_;
    statement_ = std::exchange(other.statement_, nullptr);
    home_ = other.home_;
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (statement_ == nullptr) return;
  if (home_ == nullptr) {
    sqlite3_finalize(statement_);
  } else {
    // Reset also ends the read a half-stepped query holds open.
    reset();
    home_->give_back(statement_);
  }
  statement_ = nullptr;
}

Expected<Unit, model::Error> Statement::check_bind(int result) const {
  if (result != SQLITE_OK) return fail(storage_error(db_));
  return Unit{};
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before the step.
// Parameter indexes start at 1, unlike column numbers, which start at 0.
Expected<Unit, model::Error> Statement::bind_text(int index, std::string_view text) {
  return check_bind(sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                        SQLITE_TRANSIENT, SQLITE_UTF8));
}

Expected<Unit, model::Error> Statement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(statement_, index, value));
}

Expected<Unit, model::Error> Statement::bind_null(int index) {
  return check_bind(sqlite3_bind_null(statement_, index));
}

Expected<Unit, model::Error> Statement::bind_optional_text(int index,
                                                           const std::optional<std::string>& text) {
  return text ? bind_text(index, *text) : bind_null(index);
}

Expected<Unit, model::Error> Statement::bind_optional_int64(int index,
                                                            std::optional<std::int64_t> value) {
  return value ? bind_int64(index, *value) : bind_null(index);
}

Expected<bool, model::Error> Statement::step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  return fail(storage_error(db_));
}

// Rows are discarded; stepping on until done makes sure the whole statement has run.
Expected<Unit, model::Error> Statement::run() {
  while (true) {
    auto stepped = step();
    if (!stepped) return fail(std::move(stepped).error());
    if (!*stepped) return Unit{};
  }
}

void Statement::reset() {
  // The result repeats the last step's, which that step already reported.
  (void)sqlite3_reset(statement_);
  // A reset keeps the bound values, so they are cleared: a parameter not bound again reads as
  // NULL, not as the last use's value.
  sqlite3_clear_bindings(statement_);
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

Expected<std::string, model::Error> Statement::text(int column) const {
  if (sqlite3_column_type(statement_, column) != SQLITE_TEXT) {
    return fail(wrong_type(statement_, column, "text"));
  }
  // Text is fetched before its size, since fetching may convert the encoding and change the byte
  // count; the size keeps any embedded NUL.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  return std::string(bytes ? bytes : "", static_cast<std::size_t>(size));
}

Expected<std::optional<std::string>, model::Error> Statement::optional_text(int column) const {
  if (is_null(column)) return std::optional<std::string>();
  auto value = text(column);
  if (!value) return fail(std::move(value).error());
  return std::optional<std::string>(std::move(*value));
}

Expected<std::int64_t, model::Error> Statement::int64(int column) const {
  // Text such as 42 is refused here; sqlite3_column_int64 alone would convert it to a number.
  if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER) {
    return fail(wrong_type(statement_, column, "an integer"));
  }
  return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

Expected<std::optional<std::int64_t>, model::Error> Statement::optional_int64(int column) const {
  if (is_null(column)) return std::optional<std::int64_t>();
  auto value = int64(column);
  if (!value) return fail(std::move(value).error());
  return std::optional<std::int64_t>(*value);
}

}  // namespace tovlane::store
