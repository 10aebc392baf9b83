/*
 * Backs up an open store into a new file and checks the copy, along with the cases where a backup
 * must fail. The fixture opens a store on a scratch path, so the tables exist, and then plants one
 * row in each of five tables over a separate raw connection. Source and copy are read through the
 * same dump query, which compares them by content and not by file bytes. Failures must be of the
 * storage kind, and a refused backup must leave both the existing file and the source rows as they
 * were.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/store/memory_credential_store.h"
#include "core/store/store.h"
#include "core/store/testing/scratch.h"

namespace tovlane::store {
namespace {

using testing::RawDatabase;
using testing::ScratchDir;

// One row for each SELECT in kDump, so a full copy dumps five rows; another row here changes the
// counts expected below.
constexpr const char* kRows =
    "INSERT INTO confirmed_items (id, title, rank, status, removed, version, notes) "
    "VALUES ('i1', 'Milk', 'M', 'open', 0, 3, '[]');"
    "INSERT INTO pending_commands (id, target_id, change, queued_at) "
    "VALUES ('c1', 'i1', '{}', '2025-03-01T08:30:00+00:00');"
    "INSERT INTO pinned_items VALUES ('i1');"
    "INSERT INTO sync_state VALUES ('cursor', 12);"
    "INSERT INTO device_settings VALUES ('usage', '{\"share\":true}');";

// The leading literal tells which table a row came from, and UNION ALL keeps rows that look alike.
constexpr const char* kDump =
    "SELECT 'item', id, title FROM confirmed_items UNION ALL "
    "SELECT 'pending', id, queued_at FROM pending_commands UNION ALL "
    "SELECT 'pin', item_id, '' FROM pinned_items UNION ALL "
    "SELECT 'sync', key, value FROM sync_state UNION ALL "
    "SELECT 'setting', key, value FROM device_settings";

class StoreBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Store::open(path_, std::make_shared<MemoryCredentialStore>());
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    store_.emplace(std::move(*opened));
    RawDatabase(path_).exec(kRows);
  }

  ScratchDir dir_;
  // Built from dir_, so it must be declared after it; store_ comes last and is therefore destroyed
  // first.
  std::string path_ = dir_.file("tovlane.db");
  std::optional<Store> store_;
};

TEST_F(StoreBackup, WritesACopyThatOpensAtTheCurrentVersionWithTheSameRows) {
  const std::string backup = dir_.file("tovlane-before-sign-in.db");
  auto done = store_->back_up(backup);
  ASSERT_TRUE(done.ok()) << done.error().message();
  ASSERT_TRUE(Store::open(backup, std::make_shared<MemoryCredentialStore>()).ok());
  RawDatabase copy(backup);
  EXPECT_EQ(copy.user_version(), 8);
  EXPECT_EQ(copy.rows(kDump), RawDatabase(path_).rows(kDump));
  // Two empty dumps would also be equal; the count rules that out.
  EXPECT_EQ(copy.rows(kDump).size(), 5u);
}

TEST_F(StoreBackup, RefusesAnExistingFileAndChangesNothing) {
  const std::string other_database = dir_.file("other.db");
  RawDatabase(other_database).exec("CREATE TABLE kept (x); INSERT INTO kept VALUES (1);");
  const std::string plain_file = dir_.file("notes.txt");
  testing::write_file(plain_file, "precious");
  const auto before = RawDatabase(path_).rows(kDump);
  // One target is a valid database and the other plain text, so the refusal cannot depend on what
  // the file holds.
  for (const std::string& existing : {other_database, plain_file}) {
    const std::string bytes = testing::read_file(existing);
    auto done = store_->back_up(existing);
    ASSERT_FALSE(done.ok()) << existing;
    EXPECT_EQ(done.error().kind(), model::Error::Kind::Storage);
    EXPECT_EQ(testing::read_file(existing), bytes) << existing;
  }
  EXPECT_EQ(RawDatabase(path_).rows(kDump), before);
}

// Backup names are chosen by the app, but the folder is the user's: bytes
// that are not UTF-8 or mean something in a URI stay as they are.
TEST_F(StoreBackup, UsesThePathAsTheBytesItIs) {
  // A lone 0xE9 byte is not valid UTF-8, and a URI reader would cut the third name at its question
  // mark.
  for (const std::string name : {"caf\xe9-before.db", "file:copy.db", "a?vfs=none#.db"}) {
    const std::string backup = dir_.file(name);
    auto done = store_->back_up(backup);
    ASSERT_TRUE(done.ok()) << name << ": " << done.error().message();
    EXPECT_EQ(RawDatabase(backup).rows(kDump).size(), 5u) << name;
  }
}

TEST_F(StoreBackup, FailsIntoAMissingFolder) {
  auto done = store_->back_up(dir_.file("missing/copy.db"));
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().kind(), model::Error::Kind::Storage);
}

}  // namespace
}  // namespace tovlane::store
