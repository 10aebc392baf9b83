/*
 * Runs the store's transactions against a real database file. The work is a callback that writes
 * through the store's own connection, while pending_ids reads the outcome through a second
 * connection on the same path and so sees committed rows only. A test that writes again after a
 * failure relies on this: were the store still inside the failed transaction, the new row would
 * not show. The credential store lives in memory, so a test can also look at whether a session
 * reached it.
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

// A failed prepare and a failed run come back as the same error type, so the work of a transaction
// can hand either on with TOVLANE_TRY.
Expected<Unit, model::Error> run_sql(Store& store, const std::string& sql) {
  auto statement = store.prepare(sql);
  if (!statement) return fail(std::move(statement).error());
  return statement->run();
}

// Only the id varies, and it must be new: a second row with the same id breaks the unique
// constraint, which one test uses to make the database fail.
Expected<Unit, model::Error> insert_pending(Store& store, const std::string& id) {
  auto statement =
      store.prepare("INSERT INTO pending_commands (id, target_id, change) VALUES (?1, 't', '{}')");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, id));
  return statement->run();
}

// PRAGMA synchronous as read through the store; -1 when it cannot be read.
std::int64_t synchronous(Store& store) {
  auto statement = store.prepare("PRAGMA synchronous");
  if (!statement) return -1;
  auto has_row = statement->step();
  // The outer check is for a failed step, the inner one for a step that worked but gave no row.
  if (!has_row || !*has_row) return -1;
  auto level = statement->int64(0);
  return level ? *level : -1;
}

class StoreTransaction : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests can dereference store_
    // without a check of their own.
    auto opened = Store::open(path_, credentials_);
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    store_.emplace(std::move(*opened));
  }

  std::vector<std::string> pending_ids() {
    // A new connection for each call, closed again before the rows are returned, so it holds no
    // lock while the store writes.
    return RawDatabase(path_).rows("SELECT id FROM pending_commands ORDER BY seq");
  }

  // The order of the fields matters: path_ is built from dir_, and destruction in reverse closes
  // the store before its folder is removed.
  ScratchDir dir_;
  std::string path_ = dir_.file("tovlane.db");
  std::shared_ptr<MemoryCredentialStore> credentials_ = std::make_shared<MemoryCredentialStore>();
  std::optional<Store> store_;
};

TEST_F(StoreTransaction, CommitsTheWorkAndReturnsItsValue) {
  // The return type is spelled out because the body returns both a plain int and, through
  // TOVLANE_TRY, errors; the two would not deduce to one type.
  auto result = store_->in_transaction([](Store& store) -> Expected<int, model::Error> {
    TOVLANE_TRY(insert_pending(store, "a"));
    TOVLANE_TRY(insert_pending(store, "b"));
    return 7;
  });
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(*result, 7);
  EXPECT_EQ(pending_ids(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(StoreTransaction, AFailingStepRollsBackEveryRowAndReturnsItsError) {
  // Committed on its own before the transaction starts, so it must survive the rollback that
  // removes "a".
  ASSERT_TRUE(insert_pending(*store_, "before").ok());
  auto result = store_->in_transaction([](Store& store) -> Expected<Unit, model::Error> {
    TOVLANE_TRY(insert_pending(store, "a"));
    TOVLANE_TRY(run_sql(store, "INSERT INTO sync_state (key, value) VALUES ('cursor', 5)"));
    // Both inserts have succeeded by now, so SQLite has nothing to complain of; the rollback has
    // to follow from the returned error alone.
    return fail(model::Error(model::Error::Kind::TooManyItems));
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), model::Error(model::Error::Kind::TooManyItems));
  EXPECT_EQ(pending_ids(), std::vector<std::string>{"before"});
  EXPECT_EQ(RawDatabase(path_).value("SELECT count(*) FROM sync_state"), "0");
  // The connection is out of the transaction: a plain write commits.
  ASSERT_TRUE(insert_pending(*store_, "after").ok());
  EXPECT_EQ(pending_ids(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(StoreTransaction, ADatabaseFailureInsideTheWorkIsStorage) {
  auto result = store_->in_transaction([](Store& store) -> Expected<Unit, model::Error> {
    TOVLANE_TRY(insert_pending(store, "a"));
    TOVLANE_TRY(insert_pending(store, "a"));  // the id is unique
    return Unit{};
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(),
            "storage failed: UNIQUE constraint failed: pending_commands.id");
  EXPECT_TRUE(pending_ids().empty());
}

// A deferred foreign key is checked at COMMIT, and SQLite keeps the
// transaction open when that check fails.
TEST_F(StoreTransaction, AFailedCommitIsRolledBackAndTheNextWriteCommits) {
  ASSERT_TRUE(run_sql(*store_, "PRAGMA foreign_keys = ON").ok());
  ASSERT_TRUE(run_sql(*store_, "CREATE TABLE parent (id TEXT PRIMARY KEY)").ok());
  ASSERT_TRUE(run_sql(*store_,
                      "CREATE TABLE child (parent_id TEXT REFERENCES parent (id) "
                      "DEFERRABLE INITIALLY DEFERRED)")
                  .ok());
  auto result = store_->in_transaction([](Store& store) -> Expected<Unit, model::Error> {
    TOVLANE_TRY(insert_pending(store, "lost"));
    // The call succeeds inside the work, but the secret must not reach the credential store unless
    // the commit does.
    TOVLANE_TRY(store.set_session("{\"refreshToken\":\"new\"}"));
    // No parent row 'nobody' exists, yet the deferred constraint lets the insert pass. The work
    // therefore returns success, and COMMIT is the first step to fail.
    return run_sql(store, "INSERT INTO child (parent_id) VALUES ('nobody')");
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "storage failed: FOREIGN KEY constraint failed");
  // Nothing of the work remains, the held-back session was dropped, and
  // the connection is not left inside the failed transaction.
  EXPECT_TRUE(pending_ids().empty());
  EXPECT_EQ(credentials_->secret(), std::nullopt);
  ASSERT_TRUE(insert_pending(*store_, "next").ok());
  EXPECT_EQ(pending_ids(), std::vector<std::string>{"next"});
  // SQLite refuses a BEGIN inside an open transaction, so a second in_transaction that succeeds
  // also shows that the failed one was closed.
  auto again = store_->in_transaction(
      [](Store& store) -> Expected<Unit, model::Error> { return insert_pending(store, "last"); });
  ASSERT_TRUE(again.ok()) << again.error().message();
  EXPECT_EQ(pending_ids(), (std::vector<std::string>{"next", "last"}));
}

TEST_F(StoreTransaction, BeginFailsWhileAnotherConnectionHoldsTheWriteLock) {
  RawDatabase other(path_);
  // IMMEDIATE takes the write lock at once, without waiting for a first write, and holds it until
  // the ROLLBACK at the end of the test.
  other.exec("PRAGMA busy_timeout = 0; BEGIN IMMEDIATE");
  bool ran = false;
  // The store waits out its 5 s busy timeout; shorten it for the test.
  ASSERT_TRUE(run_sql(*store_, "PRAGMA busy_timeout = 50").ok());
  auto result = store_->in_transaction([&](Store&) -> Expected<Unit, model::Error> {
    // Must not be reached: the store has to take the write lock before it calls the work. A
    // deferred BEGIN would succeed here, and the work would run up to its first write.
    ran = true;
    return Unit{};
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), model::Error::Kind::Storage);
  EXPECT_FALSE(ran);
  other.exec("ROLLBACK");
}

// The connection's level whatever the work did: an unsynced commit must
// never leave later edits committing without waiting for the disk.
TEST_F(StoreTransaction, AnUnsyncedTransactionCommitsAtNormalAndRestoresTheLevelBefore) {
  struct Case {
    std::int64_t level_before;
    bool work_fails;
  };
  // Two different starting levels show that the earlier level itself comes back, not a fixed one.
  // The failing case checks that the rollback path restores it too.
  for (const Case& c : {Case{2, false}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level_before << (c.work_fails ? ", failing work" : ""));
    ASSERT_TRUE(run_sql(*store_, "PRAGMA synchronous = " + std::to_string(c.level_before)).ok());
    // No valid level is -1, so the comparison below fails if the work never got as far as reading
    // it.
    std::int64_t level_inside = -1;
    auto result = store_->in_unsynced_transaction([&](Store& store) -> Expected<Unit, model::Error> {
      TOVLANE_TRY(insert_pending(store, "unsynced"));
      level_inside = synchronous(store);
      if (c.work_fails) return fail(model::Error::storage("the work failed"));
      return Unit{};
    });
    EXPECT_EQ(result.ok(), !c.work_fails);
    EXPECT_EQ(level_inside, kSynchronousNormal);
    EXPECT_EQ(pending_ids(), c.work_fails ? std::vector<std::string>{} : std::vector<std::string>{"unsynced"});
    EXPECT_EQ(synchronous(*store_), c.level_before);
    // The cases share one database and insert the same id, so a row left over would make the next
    // case's insert fail.
    ASSERT_TRUE(run_sql(*store_, "DELETE FROM pending_commands").ok());
  }
}

}  // namespace
}  // namespace tovlane::store
