// The account state: the session only ever in the credential store, the list
// account written once, sign-out clearing the session and the cursor and
// nothing else, and a failing step leaving everything as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/list/testing/facade_fixture.h"

namespace tovlane {
namespace {

using testing::FacadeTest;

model::Session session_of(std::optional<std::string> sub) {
  return model::Session{std::move(sub), std::string("ann@example.com"), "access-secret-1",
                        Timestamp::from_unix(1741010400, 0), "refresh-secret-1"};
}

class AccountTest : public FacadeTest {
 protected:
  std::optional<std::int64_t> cursor() { return store().cursor().value(); }
  void set_cursor(std::int64_t value) {
    exec("INSERT OR REPLACE INTO sync_state (key, value) VALUES ('cursor', " +
         std::to_string(value) + ")");
  }
  // Every text the database file and its log hold, for tokens that must not be there.
  std::string database_bytes() { return file(database_path()) + file(database_path() + "-wal"); }
  static std::string file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string session_row() {
    auto statement = store().prepare("SELECT value FROM device_settings WHERE key = 'session'");
    if (!statement || !statement->step().value()) return "";
    return statement->text(0).value();
  }
};

TEST_F(AccountTest, StoredSessionLivesOnlyInTheCredentialStore) {
  ASSERT_TRUE(list().store_session(session_of("user-1")).ok());

  EXPECT_EQ(list().session().value(), session_of("user-1"));
  ASSERT_TRUE(credentials_->secret().has_value());
  EXPECT_EQ(*credentials_->secret(), model::Session::serialize(session_of("user-1")));
  const std::string row = session_row();
  EXPECT_TRUE(row.empty() || row == "null") << row;
  EXPECT_EQ(database_bytes().find("secret-1"), std::string::npos);
  EXPECT_EQ(list().list_account().value(),
            (model::ListAccount{"user-1", std::string("ann@example.com")}));
}

TEST_F(AccountTest, StoringASessionKeepsAListAccountAlreadyThere) {
  const model::ListAccount other{"user-2", std::nullopt};
  ASSERT_TRUE(store().set_list_account(other).ok());
  ASSERT_TRUE(list().store_session(session_of("user-1")).ok());
  EXPECT_EQ(list().list_account().value(), other);
}

TEST_F(AccountTest, ASessionWithoutAccountIdWritesNoListAccount) {
  ASSERT_TRUE(list().store_session(session_of(std::nullopt)).ok());
  EXPECT_EQ(list().list_account().value(), std::nullopt);
  EXPECT_EQ(list().session().value(), session_of(std::nullopt));
}

TEST_F(AccountTest, AFailingStepOfStoringASessionLeavesTheOldOne) {
  ASSERT_TRUE(list().store_session(session_of(std::nullopt)).ok());
  exec("CREATE TRIGGER refuse BEFORE INSERT ON device_settings "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(list().store_session(session_of("user-1")).ok());
  EXPECT_EQ(list().session().value(), session_of(std::nullopt));
  EXPECT_EQ(*credentials_->secret(), model::Session::serialize(session_of(std::nullopt)));
}

TEST_F(AccountTest, SignOutRemovesSessionAndCursorAndKeepsTheRest) {
  ASSERT_TRUE(list().store_session(session_of("user-1")).ok());
  ASSERT_TRUE(list().record_sign_in_request("ann@example.com", clock_->now()).ok());
  ASSERT_TRUE(list().add("Buy milk", std::nullopt, true, std::nullopt).ok());
  set_cursor(42);

  auto removed = list().sign_out();
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_EQ(*removed, session_of("user-1"));
  EXPECT_EQ(list().session().value(), std::nullopt);
  EXPECT_EQ(credentials_->secret(), std::nullopt);
  EXPECT_EQ(cursor(), std::nullopt);
  EXPECT_EQ(pending_count(), 1u);
  EXPECT_EQ(list().list_account().value()->sub, "user-1");
  EXPECT_TRUE(list().sign_in_request().value().has_value());
}

TEST_F(AccountTest, SignOutWithoutUsableSessionStillClearsSessionAndCursor) {
  const struct {
    const char* why;
    std::optional<std::string> stored;
  } cases[] = {
      {"no session", std::nullopt},
      {"an unreadable session", std::string("{}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    if (c.stored) ASSERT_TRUE(credentials_->write(*c.stored).ok());
    set_cursor(7);
    auto removed = list().sign_out();
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_EQ(*removed, std::nullopt);
    EXPECT_EQ(credentials_->secret(), std::nullopt);
    EXPECT_EQ(list().session().value(), std::nullopt);
    EXPECT_EQ(cursor(), std::nullopt);
  }
}

TEST_F(AccountTest, AFailingSignOutChangesNothing) {
  ASSERT_TRUE(list().store_session(session_of("user-1")).ok());
  set_cursor(42);
  const std::string stored = *credentials_->secret();

  exec("CREATE TRIGGER refuse BEFORE DELETE ON sync_state "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(list().sign_out().ok());
  EXPECT_EQ(credentials_->secret(), stored);
  EXPECT_EQ(cursor(), 42);

  exec("DROP TRIGGER refuse");
  credentials_->fail_with("no secret service");
  auto failed = list().sign_out();
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().message().find("no secret service"), std::string::npos);
  credentials_->fail_with(std::nullopt);
  EXPECT_EQ(credentials_->secret(), stored);
  EXPECT_EQ(cursor(), 42);
}

TEST_F(AccountTest, ASignInRequestReplacesTheLastOneInItsStoredForm) {
  ASSERT_TRUE(list().record_sign_in_request("old@example.com", clock_->now()).ok());
  const Timestamp later = clock_->now().plus_seconds(5);
  ASSERT_TRUE(list().record_sign_in_request("  Ann@Example.COM ", later).ok());
  EXPECT_EQ(list().sign_in_request().value(),
            (model::SignInRequest{"ann@example.com", later}));
}

}  // namespace
}  // namespace tovlane
