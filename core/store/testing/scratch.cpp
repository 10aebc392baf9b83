/*
 * Wraps a temporary folder, the SQLite C interface and file streams for tests. A folder that
 * cannot be made, a database that cannot be opened and SQL that is refused are reported with
 * ADD_FAILURE, which fails the test but lets it run on.
 */
#include "core/store/testing/scratch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

namespace tovlane::store::testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovlane-store-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so it needs writable memory, and path_ can be
  // taken only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The overload with an error code reports a failed removal there; an exception leaving a
  // destructor would end the program.
  std::filesystem::remove_all(path_, ignored);
}

RawDatabase::RawDatabase(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
  }
  // Waits up to 5 seconds for a lock that another connection, such as the store's, holds.
  sqlite3_busy_timeout(db_, 5000);
}

RawDatabase::~RawDatabase() { sqlite3_close_v2(db_); }

void RawDatabase::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    ADD_FAILURE() << "SQL failed: " << (message ? message : "?") << "\n" << sql;
  }
  // The message is still null after a success, which sqlite3_free accepts.
  sqlite3_free(message);
}

std::vector<std::string> RawDatabase::rows(const std::string& sql) {
  std::vector<std::string> result;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "SQL failed: " << sqlite3_errmsg(db_) << "\n" << sql;
    return result;
  }
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      if (column > 0) row += '|';
      const auto* text = sqlite3_column_text(statement, column);
      // SQLite returns a null pointer for NULL. The text it returns lasts only until the next
      // step, so it is copied into the row: 'a', NULL and 3 become "a|NULL|3".
      row += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    result.push_back(row);
  }
  sqlite3_finalize(statement);
  return result;
}

std::string RawDatabase::value(const std::string& sql) {
  const auto all = rows(sql);
  if (all.empty()) return "";
  // From "3|x" this takes "3"; with a single column find returns npos and substr keeps the whole
  // row.
  return all.front().substr(0, all.front().find('|'));
}

std::int64_t RawDatabase::user_version() { return std::stoll(value("PRAGMA user_version")); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace tovlane::store::testing
