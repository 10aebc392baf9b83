/*
 * Lends out prepared statements by SQL text: take removes the entry and hands ownership to the
 * caller, and give_back files it under the text SQLite itself recorded, or finalises it.
 */
#include "core/store/statement_cache.h"

namespace tovlane::store {

sqlite3_stmt* StatementCache::take(sqlite3* db, std::string_view sql) {
  // Statements of a connection closed meanwhile must never run on its successor.
  if (db != db_) {
    clear();
    db_ = db;
    return nullptr;
  }
  const auto kept = kept_.find(sql);
  if (kept == kept_.end()) return nullptr;
  sqlite3_stmt* statement = kept->second;
  kept_.erase(kept);
  return statement;
}

void StatementCache::give_back(sqlite3_stmt* statement) {
  const char* sql = sqlite3_sql(statement);
  // Nothing is evicted: with 64 kept, the newcomer is the one finalised.
  if (sql == nullptr || sqlite3_db_handle(statement) != db_ || kept_.size() >= kMostKept ||
      kept_.contains(std::string_view(sql))) {
    sqlite3_finalize(statement);
    return;
  }
  try {
    // Copying the text into the key allocates and may throw; uncaught, that would leak the
    // statement.
    kept_.emplace(sql, statement);
  } catch (...) {
    sqlite3_finalize(statement);
  }
}

void StatementCache::clear() {
  for (auto& [sql, statement] : kept_) sqlite3_finalize(statement);
  kept_.clear();
}

}  // namespace tovlane::store
