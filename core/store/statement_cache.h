#pragma once
// Prepared statements kept between uses on one connection, so that SQL run
// once a batch or once a row is parsed and planned once rather than at every
// use. A statement taken is out of the cache until it is given back reset:
// two uses of the same SQL at once each get a statement of their own.
#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovlane::store {

class StatementCache {
 public:
  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { clear(); }

  // A kept statement of `db` for exactly `sql`, or null when none is kept.
  sqlite3_stmt* take(sqlite3* db, std::string_view sql);
  // Keeps `statement` (already reset) for the next take of its SQL, or
  // finalises it when one is kept already, when it belongs to another
  // connection, or when the cache is full (SQL built from values must not
  // make it grow without end).
  void give_back(sqlite3_stmt* statement);
  // Finalises every kept statement: before their connection closes.
  void clear();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  static constexpr std::size_t kMostKept = 64;

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*, Hash, std::equal_to<>> kept_;
};

}  // namespace tovlane::store
