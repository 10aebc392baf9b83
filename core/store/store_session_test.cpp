/*
 * Follows the session text between the database, where older versions kept it, and the credential
 * store, where it belongs now. Tests plant a legacy row or prime the in-memory credential store,
 * open a store on both, and then look at each side directly. They cover the move made on opening,
 * plain reads and writes, and writes inside a transaction, which reach the credential store only
 * after the commit.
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

// A session as an older version left it in the database. The token is
// distinctive so that the file bytes can be searched for it.
constexpr const char* kLegacySession =
    "{\"sub\":null,\"email\":null,\"accessToken\":\"acc-7Qz9\","
    "\"accessExpiresAt\":\"2025-03-01T08:30:00Z\",\"refreshToken\":\"ref-LEGACY-5xW2\"}";
// Must stay a part of kLegacySession, or the searches for leftover bytes would look for something
// that was never written.
constexpr const char* kToken = "ref-LEGACY-5xW2";

class StoreSession : public ::testing::Test {
 protected:
  // A current database holding `session_value` as the device setting.
  void write_legacy_row(const std::string& session_value) {
    { ASSERT_TRUE(Store::open(path_, std::make_shared<MemoryCredentialStore>()).ok()); }
    // The block above has closed the store that created the tables, so the row appears only after
    // that opening and waits for the next one to move it. The value is placed between single
    // quotes as it is, so it must not contain one. The usage row shows that only 'session' gets
    // deleted.
    RawDatabase db(path_);
    db.exec("INSERT INTO device_settings (key, value) VALUES ('usage', '{}'), ('session', '" +
            session_value + "')");
  }

  // Shares credentials_ with the store, so a test can prepare it before opening and inspect it or
  // make it fail afterwards.
  Store open() {
    auto opened = Store::open(path_, credentials_);
    EXPECT_TRUE(opened.ok()) << opened.error().message();
    return std::move(*opened);
  }

  std::vector<std::string> settings_keys() {
    return RawDatabase(path_).rows("SELECT key FROM device_settings ORDER BY key");
  }

  // Members are initialised in this order: path_ needs dir_, which is also destroyed after the
  // members below it.
  ScratchDir dir_;
  std::string path_ = dir_.file("tovlane.db");
  std::shared_ptr<MemoryCredentialStore> credentials_ = std::make_shared<MemoryCredentialStore>();
};

// Searches the raw bytes, so it also finds text in freed cells and old log frames that no query
// would return.
bool file_holds(const std::string& path, const std::string& needle) {
  return testing::read_file(path).find(needle) != std::string::npos;
}

TEST_F(StoreSession, OpeningMovesALegacySessionOutOfTheFileBeforeAnyBackup) {
  write_legacy_row(kLegacySession);
  // Makes sure that the token is on disk to begin with, in the file or still in its log; otherwise
  // the checks for its absence below would prove nothing.
  ASSERT_TRUE(file_holds(path_, kToken) || file_holds(path_ + "-wal", kToken));
  Store store = open();
  EXPECT_EQ(credentials_->secret(), std::optional<std::string>(kLegacySession));
  EXPECT_EQ(settings_keys(), std::vector<std::string>{"usage"});
  // Not only the row: no byte of the token is left in the file or its log.
  EXPECT_FALSE(file_holds(path_, kToken));
  EXPECT_FALSE(file_holds(path_ + "-wal", kToken));
  const std::string backup = dir_.file("tovlane-before-sign-in.db");
  ASSERT_TRUE(store.back_up(backup).ok());
  EXPECT_FALSE(file_holds(backup, kToken));
  auto session = store.session();
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(*session, std::optional<std::string>(kLegacySession));
}

TEST_F(StoreSession, ASessionAlreadyInTheCredentialStoreWinsOverTheLegacyRow) {
  write_legacy_row(kLegacySession);
  // Written before opening, so move_legacy_session finds a session there and skips the copy, yet
  // still deletes the row.
  ASSERT_TRUE(credentials_->write("{\"newer\":true}").ok());
  Store store = open();
  EXPECT_EQ(credentials_->secret(), std::optional<std::string>("{\"newer\":true}"));
  EXPECT_EQ(settings_keys(), std::vector<std::string>{"usage"});
}

TEST_F(StoreSession, ALegacyNullRowIsNoSession) {
  // read_legacy_session_row reports the JSON text null as no session, so nothing is copied and
  // move_legacy_session returns before it deletes anything.
  write_legacy_row("null");
  Store store = open();
  auto session = store.session();
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(*session, std::nullopt);
  EXPECT_EQ(credentials_->secret(), std::nullopt);
}

// Without a credential store the tokens cannot move: opening fails with the
// store's message and the session stays where it was, not lost.
TEST_F(StoreSession, OpeningFailsWhenTheLegacySessionCannotMove) {
  write_legacy_row(kLegacySession);
  // move_legacy_session turns to the credential store before it deletes the row, so a failure
  // there leaves the only copy in place.
  credentials_->fail_with("no Secret Service is running");
  auto opened = Store::open(path_, credentials_);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().message(), "storage failed: no Secret Service is running");
  EXPECT_EQ(RawDatabase(path_).value("SELECT value FROM device_settings WHERE key = 'session'"),
            kLegacySession);
}

TEST_F(StoreSession, WritesReadsAndRemovesTheSessionInTheCredentialStore) {
  Store store = open();
  ASSERT_TRUE(store.set_session("{\"a\":1}").ok());
  EXPECT_EQ(credentials_->secret(), std::optional<std::string>("{\"a\":1}"));
  auto session = store.session();
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(*session, std::optional<std::string>("{\"a\":1}"));
  ASSERT_TRUE(store.set_session(std::nullopt).ok());
  EXPECT_EQ(credentials_->secret(), std::nullopt);
  // The table is empty because neither the write nor the removal put anything in the database.
  EXPECT_TRUE(RawDatabase(path_).rows("SELECT key FROM device_settings").empty());
}

TEST_F(StoreSession, ACredentialStoreFailureIsStorageWithItsMessage) {
  Store store = open();
  // Set after opening, so the failure hits the calls under test. The read must report it too, and
  // not pass it off as being signed out.
  credentials_->fail_with("the keyring is locked");
  auto written = store.set_session("{\"a\":1}");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().message(), "storage failed: the keyring is locked");
  auto read = store.session();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), model::Error::Kind::Storage);
}

TEST_F(StoreSession, AWriteInsideATransactionWaitsForTheCommit) {
  ASSERT_TRUE(credentials_->write("old").ok());
  Store store = open();
  auto result = store.in_transaction([&](Store& inner) -> Expected<Unit, model::Error> {
    TOVLANE_TRY(inner.set_session("new"));
    // Within the transaction the new text is only held in the store object, because the credential
    // store could not undo a write if the COMMIT failed.
    EXPECT_EQ(credentials_->secret(), std::optional<std::string>("old"));
    auto seen = inner.session();  // the transaction sees its own write
    EXPECT_TRUE(seen.ok() && *seen == std::optional<std::string>("new"));
    return Unit{};
  });
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(credentials_->secret(), std::optional<std::string>("new"));
}

TEST_F(StoreSession, AWriteInsideAFailedTransactionIsDropped) {
  ASSERT_TRUE(credentials_->write("old").ok());
  Store store = open();
  // Tries a replacement and a removal. Both run on the same store, so after each failure the held
  // change must be gone; otherwise session() would go on returning it instead of "old".
  for (const std::optional<std::string>& change : {std::optional<std::string>("new"),
                                                    std::optional<std::string>()}) {
    auto result = store.in_transaction([&](Store& inner) -> Expected<Unit, model::Error> {
      TOVLANE_TRY(inner.set_session(change));
      return fail(model::Error::storage("the pull failed"));
    });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "storage failed: the pull failed");
    EXPECT_EQ(credentials_->secret(), std::optional<std::string>("old"));
    auto session = store.session();
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(*session, std::optional<std::string>("old"));
  }
}

TEST_F(StoreSession, ARemovalInsideATransactionHappensAfterTheCommit) {
  ASSERT_TRUE(credentials_->write("old").ok());
  Store store = open();
  auto result = store.in_transaction([](Store& inner) -> Expected<Unit, model::Error> {
    // A held removal is itself an empty optional inside held_session_, so the commit has to tell
    // it apart from no change at all and erase the secret.
    return inner.set_session(std::nullopt);
  });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(credentials_->secret(), std::nullopt);
}

}  // namespace
}  // namespace tovlane::store
