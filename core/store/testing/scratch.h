#pragma once
// Test support: a temporary folder per test and a plain SQLite connection to
// write fixtures and look at files behind the store's back.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovlane::store::testing {

// A fresh folder, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A connection of its own to a database file. Failures are test failures.
class RawDatabase {
 public:
  explicit RawDatabase(const std::string& path);
  ~RawDatabase();
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  void exec(const std::string& sql);
  // Every row of a query, each value as text ("NULL" for NULL), columns
  // joined with '|'.
  std::vector<std::string> rows(const std::string& sql);
  // The first column of the first row ("" when there is no row).
  std::string value(const std::string& sql);
  std::int64_t user_version();

 private:
  sqlite3* db_ = nullptr;
};

// The whole content of a file ("" when it does not exist).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace tovlane::store::testing
