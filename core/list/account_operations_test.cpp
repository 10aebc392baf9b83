// The account state: the session only ever in the credential store, the list
// account written once, sign-out clearing the session and the cursor and
// nothing else, and a failing step leaving everything as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "core/list/account_backup.h"
#include "core/list/testing/facade_fixture.h"
#include "core/store/testing/scratch.h"

namespace tovlane {
namespace {

using testing::FacadeTest;

// Both tokens end in "secret-1", so a single search of the database bytes finds either of them.
model::Session session_of(std::optional<std::string> sub) {
  return model::Session{std::move(sub), std::string("ann@example.com"), "access-secret-1",
                        Timestamp::from_unix(1741010400, 0), "refresh-secret-1"};
}

// Reaches past the facade to the rows, files and credentials beneath it, so that tests can see
// where a value was really stored.
class AccountTest : public FacadeTest {
 protected:
  std::optional<std::int64_t> cursor() { return store().cursor().value(); }
  void set_cursor(std::int64_t value) {
    exec("INSERT OR REPLACE INTO sync_state (key, value) VALUES ('cursor', " +
         std::to_string(value) + ")");
  }
  // Every text the database file and its log hold, for tokens that must not be there.
  std::string database_bytes() { return file(database_path()) + file(database_path() + "-wal"); }
  // A missing file reads as empty, which suits a log that may not be there.
  static std::string file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // An absent row gives the same empty text as an empty value; callers accept "" and "null" alike
  // as no session.
  std::string session_row() {
    auto statement = store().prepare("SELECT value FROM device_settings WHERE key = 'session'");
    if (!statement || !statement->step().value()) return "";
    return statement->text(0).value();
  }
};

// Follows one store_session call to its three ends: the credential store gets the serialized
// session, the database gets no token, and the list, which had no account, gets user-1.
TEST_F(AccountTest, StoredSessionLivesOnlyInTheCredentialStore) {
  ASSERT_TRUE(list().store_session(session_of("user-1")).ok());

  EXPECT_EQ(list().session().value(), session_of("user-1"));
  ASSERT_TRUE(credentials_->secret().has_value());
  EXPECT_EQ(*credentials_->secret(), model::Session::serialize(session_of("user-1")));
  const std::string row = session_row();
  EXPECT_TRUE(row.empty() || row == "null") << row;
  // Searches the raw files, so a token left in freed pages or in the log would be found as well.
  EXPECT_EQ(database_bytes().find("secret-1"), std::string::npos);
  EXPECT_EQ(list().list_account().value(),
            (model::ListAccount{"user-1", std::string("ann@example.com")}));
}

TEST_F(AccountTest, StoringASessionKeepsAListAccountAlreadyThere) {
  const model::ListAccount other{"user-2", std::nullopt};
  // store_session ends early once an account is recorded, so neither the id nor the missing email
  // may change.
  ASSERT_TRUE(store().set_list_account(other).ok());
  ASSERT_TRUE(list().store_session(session_of("user-1")).ok());
  EXPECT_EQ(list().list_account().value(), other);
}

TEST_F(AccountTest, ASessionWithoutAccountIdWritesNoListAccount) {
  // Without an account id there is nothing to claim the list with, yet the session itself is
  // stored whole.
  ASSERT_TRUE(list().store_session(session_of(std::nullopt)).ok());
  EXPECT_EQ(list().list_account().value(), std::nullopt);
  EXPECT_EQ(list().session().value(), session_of(std::nullopt));
}

// Starts from a session without an account id so that no list account exists. Storing user-1's
// then has to write one, the trigger refuses the row, and the credential store must hold the
// earlier session again.
TEST_F(AccountTest, AFailingStepOfStoringASessionLeavesTheOldOne) {
  ASSERT_TRUE(list().store_session(session_of(std::nullopt)).ok());
  exec("CREATE TRIGGER refuse BEFORE INSERT ON device_settings "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(list().store_session(session_of("user-1")).ok());
  EXPECT_EQ(list().session().value(), session_of(std::nullopt));
  EXPECT_EQ(*credentials_->secret(), model::Session::serialize(session_of(std::nullopt)));
}

// Signing out is not leaving the list: the queued change, the list account and the open sign-in
// request stay, so the same user can sign in again and go on.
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

// In both cases there is no session to hand back, but the call still succeeds. The text "{}" makes
// the session read fail as corrupt, which sign_out treats as none; other read errors would stop
// it.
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

// Fails once in the database and once in the credential store; each time both must keep what they
// had.
TEST_F(AccountTest, AFailingSignOutChangesNothing) {
  ASSERT_TRUE(list().store_session(session_of("user-1")).ok());
  set_cursor(42);
  const std::string stored = *credentials_->secret();

  // A row trigger fires only when a row is deleted, so the cursor set above is needed for the
  // refusal. By then sign_out has already asked for the session to be cleared.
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
  // Spaces at the ends go and letters are lowered before the request is stored, and its time is
  // the later call's.
  ASSERT_TRUE(list().record_sign_in_request("  Ann@Example.COM ", later).ok());
  EXPECT_EQ(list().sign_in_request().value(),
            (model::SignInRequest{"ann@example.com", later}));
}

// --- Adopting a new session at sign-in ---

model::Session session_for(std::string sub, std::string email, std::string secret) {
  // Every session made here has an account id, and the secret sets its tokens apart: "old" gives
  // access-old and refresh-old.
  return model::Session{std::move(sub), std::move(email), "access-" + secret, Timestamp::from_unix(1741010400, 0),
                        "refresh-" + secret};
}

TEST(AccountChangeBackup, NamesTheInstantInUtcWithMillisecondsCut) {
  // 1773584701 is second 51901 of 15 March 2026, so 14:25:01. Of 123'999'999 ns the division
  // leaves 123 ms; rounding would give 124.
  EXPECT_EQ(account_change_backup(Timestamp::from_unix(1773584701, 123'999'999)),
            "tovlane-before-account-change-20260315T142501.123Z.db");
  EXPECT_EQ(account_change_backup(Timestamp::from_unix(0)), "tovlane-before-account-change-19700101T000000.000Z.db");
}

// Adds a list worth losing and the paths of the two backups, which go into the folder of the test
// database.
class AdoptionTest : public AccountTest {
 protected:
  std::filesystem::path dir() const { return std::filesystem::path(database_path()).parent_path(); }
  // Names the file an adoption wrote only as long as clock_ has not moved since.
  std::filesystem::path change_backup() const { return dir() / account_change_backup(clock_->now()); }
  std::filesystem::path sign_in_backup() const { return dir() / kBeforeSignInBackup; }

  // A list that belongs to user-1: a confirmed item, a queued change, a pin,
  // a cursor, the settings of this computer, and a pending request.
  void fill_list_of_user_1() {
    // An account already recorded would stay, since store_session does not replace one, so tests
    // that fill the list repeatedly clear it first. A failed ASSERT leaves only this helper, not
    // the test.
    ASSERT_TRUE(list().store_session(session_for("user-1", "ann@example.com", "old")).ok());
    insert_confirmed_item(confirmed_item("Confirmed", "m"));
    auto added = list().add("Queued", std::nullopt, true, std::nullopt);
    ASSERT_TRUE(added.ok());
    // Pinning queues nothing: after this helper has run on an empty queue, pending_count() is 1.
    ASSERT_TRUE(list().pin(*added).ok());
    set_cursor(42);
    ASSERT_TRUE(list().set_new_items(model::NewItems{model::Placement::Top, true}).ok());
    ASSERT_TRUE(list().set_usage(model::Usage{false, std::nullopt, std::string("0.1.5")}).ok());
    ASSERT_TRUE(list().record_sign_in_request("bob@example.com", clock_->now()).ok());
  }
  // Every row of a table with every column, in rowid order.
  std::vector<std::string> table_rows(const std::string& table) {
    // Whole rows, not counts, so that a changed column or order shows too.
    return store::testing::RawDatabase(database_path()).rows("SELECT * FROM " + table + " ORDER BY rowid");
  }
  std::int64_t rows(const std::string& table) {
    auto statement = store().prepare("SELECT count(*) FROM " + table);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(statement && statement->step().value());
    return statement->int64(0).value();
  }
};

// The list is user-1's and the session user-2's, so the adoption backs up, empties five tables and
// the cursor, and uses up the request. What belongs to the device, such as the new-item settings,
// is not in those tables and stays.
TEST_F(AdoptionTest, AnotherAccountEmptiesTheListAfterABackupAndKeepsThisComputersSettings) {
  fill_list_of_user_1();
  // The helper leaves this table and the next one empty, and an empty table would pass the count
  // of 0 below without being cleared.
  exec("INSERT INTO confirmed_preferences (id, preferences, version) VALUES (1, '{}', 1)");
  exec("INSERT INTO confirmed_contexts (id, name, colour, schedule, nudge_minutes, removed, version) "
       "VALUES ('c1', 'Work', 'blue', '[]', NULL, 0, 1)");
  const model::Session bob = session_for("user-2", "bob@example.com", "new");

  auto adopted = list().adopt_session(bob, dir(), clock_->now());
  ASSERT_TRUE(adopted.ok()) << adopted.error();
  EXPECT_TRUE(adopted->list_reset);
  EXPECT_EQ(adopted->replaced, session_for("user-1", "ann@example.com", "old"));

  EXPECT_EQ(change_backup().filename(), "tovlane-before-account-change-20250303T130000.250Z.db");
  ASSERT_TRUE(std::filesystem::exists(change_backup()));
  // An adoption writes at most one backup, and which one depends on whether the list is emptied.
  EXPECT_FALSE(std::filesystem::exists(sign_in_backup()));
  for (const char* table :
       {"confirmed_items", "confirmed_contexts", "confirmed_preferences", "pending_commands", "pinned_items"}) {
    EXPECT_EQ(rows(table), 0) << table;
  }
  EXPECT_EQ(cursor(), std::nullopt);
  EXPECT_TRUE(list().visible().value().items.empty());
  EXPECT_EQ(list().new_items().value(), (model::NewItems{model::Placement::Top, true}));
  EXPECT_FALSE(list().usage().value().share);
  EXPECT_EQ(list().sign_in_request().value(), std::nullopt);
  EXPECT_EQ(list().list_account().value(), (model::ListAccount{"user-2", std::string("bob@example.com")}));
  EXPECT_EQ(list().session().value(), bob);
  const std::string row = session_row();
  EXPECT_TRUE(row.empty() || row == "null") << "no token in the database";
}

// The account id matches, so nothing is emptied: the queue and the cursor carry on under the new
// session.
TEST_F(AdoptionTest, TheSameAccountKeepsTheListAndWritesTheSignInBackupOnce) {
  fill_list_of_user_1();
  const std::size_t items = list().visible().value().items.size();
  auto first = list().adopt_session(session_for("user-1", "ann@example.com", "second"), dir(), clock_->now());
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_FALSE(first->list_reset);
  EXPECT_EQ(first->replaced->refresh_token, "refresh-old");
  ASSERT_TRUE(std::filesystem::exists(sign_in_backup()));
  EXPECT_FALSE(std::filesystem::exists(change_backup()));
  EXPECT_EQ(list().visible().value().items.size(), items);
  EXPECT_EQ(pending_count(), 1u);
  EXPECT_EQ(cursor(), 42);

  // The backup holds the database from before the first adoption: never replaced.
  std::ofstream(sign_in_backup(), std::ios::trunc) << "first";
  // The name is taken, so the third session is adopted without a backup. The file need not be a
  // database for that; its mere presence counts.
  ASSERT_TRUE(list().adopt_session(session_for("user-1", "ann@example.com", "third"), dir(), clock_->now()).ok());
  EXPECT_EQ(file(sign_in_backup().string()), "first");
}

// A list without an account belongs to nobody, so user-9 takes it over with the local item still
// queued. There was no earlier session to replace.
TEST_F(AdoptionTest, AFirstSignInWithoutListAccountKeepsTheList) {
  ASSERT_TRUE(list().add("Local", std::nullopt, true, std::nullopt).ok());
  auto adopted = list().adopt_session(session_for("user-9", "eve@example.com", "x"), dir(), clock_->now());
  ASSERT_TRUE(adopted.ok()) << adopted.error();
  EXPECT_FALSE(adopted->list_reset);
  EXPECT_EQ(adopted->replaced, std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(sign_in_backup()));
  EXPECT_EQ(pending_count(), 1u);
  EXPECT_EQ(list().list_account().value()->sub, "user-9");
}

TEST_F(AdoptionTest, ASessionWithoutAccountIdEmptiesAListWithAnAccountAndClearsIt) {
  fill_list_of_user_1();
  model::Session anonymous = session_for("x", "bob@example.com", "new");
  // Without an id the session cannot show that user-1's list is its own, so the list is emptied,
  // and no account is recorded for it.
  anonymous.sub.reset();
  auto adopted = list().adopt_session(anonymous, dir(), clock_->now());
  ASSERT_TRUE(adopted.ok()) << adopted.error();
  EXPECT_TRUE(adopted->list_reset);
  EXPECT_EQ(list().list_account().value(), std::nullopt);
}

// Fails every write while reads still work: the credential store refusing
// the new session only after the database committed.
class RefusingWrites final : public store::CredentialStore {
 public:
  // Shares the inner store with the fixture, so both see the same stored session.
  explicit RefusingWrites(std::shared_ptr<store::MemoryCredentialStore> inner) : inner_(std::move(inner)) {}
  Expected<std::optional<std::string>, store::CredentialError> read() override { return inner_->read(); }
  Expected<Unit, store::CredentialError> write(std::string_view) override {
    return fail(store::CredentialError{"the keyring is locked"});
  }
  Expected<Unit, store::CredentialError> erase() override { return inner_->erase(); }

 private:
  std::shared_ptr<store::MemoryCredentialStore> inner_;
};

// The three cases stop an adoption at different depths: at the backup, before it at reading the
// account, and inside the transaction after other tables were emptied. Each must leave the list,
// the cursor, the request and the credentials as they were.
TEST_F(AdoptionTest, AFailedAdoptionChangesNothing) {
  const struct {
    const char* why;
    std::function<void()> arrange;
    const char* message_part;
  } cases[] = {
      {"the backup's name is taken",
       [this] { std::ofstream(change_backup()) << "taken"; }, "storage failed"},
      {"the list account cannot be read",
       [this] { ASSERT_TRUE(store().set_device_setting("list_account", "{\"sub\":1}").ok()); },
       "invalid type"},
      {"a statement of the transaction fails",
       [this] {
         // Pins are the last of the five tables, so four deletes have run by then and must be
         // rolled back. The helper's pin gives the trigger a row to fire on.
         exec("CREATE TRIGGER refuse BEFORE DELETE ON pinned_items BEGIN SELECT RAISE(ABORT, 'refused'); END");
       },
       "refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A file left by an earlier case would make the backup fail in place of the arranged step.
    std::filesystem::remove(change_backup());
    exec("DROP TRIGGER IF EXISTS refuse");
    // The second case leaves an account that cannot be read, and store_session in the helper would
    // fail on it.
    ASSERT_TRUE(store().set_list_account(std::nullopt).ok());
    fill_list_of_user_1();
    c.arrange();
    // Read as raw text, because in the second case the typed read fails.
    const auto account = store().device_setting("list_account", [](std::string_view text) {
      return json::Result<std::string>(std::string(text));
    });
    const std::optional<std::string> session = credentials_->secret();
    const std::int64_t items = rows("confirmed_items");
    // Queued changes pile up from case to case, since failed adoptions remove none, so the count
    // is taken afresh.
    const std::size_t queued = pending_count();

    auto adopted = list().adopt_session(session_for("user-2", "bob@example.com", "new"), dir(), clock_->now());
    ASSERT_FALSE(adopted.ok());
    EXPECT_NE(adopted.error().message().find(c.message_part), std::string::npos) << adopted.error().message();
    EXPECT_EQ(credentials_->secret(), session);
    EXPECT_EQ(rows("confirmed_items"), items);
    EXPECT_EQ(pending_count(), queued);
    EXPECT_EQ(cursor(), 42);
    EXPECT_EQ(list().sign_in_request().value()->email, "bob@example.com");
    EXPECT_EQ(store().device_setting("list_account",
                                     [](std::string_view text) { return json::Result<std::string>(std::string(text)); })
                  .value(),
              account.value());
  }
}

// The list has no account, so this adoption would empty nothing. What could be lost is the
// request, and what could be left behind is user-9 as the list's account; neither may happen when
// the session is refused.
TEST_F(AdoptionTest, ACredentialStoreRefusingTheSessionAfterTheCommitPutsTheRequestBack) {
  ASSERT_TRUE(list().add("Local", std::nullopt, true, std::nullopt).ok());
  ASSERT_TRUE(list().record_sign_in_request("eve@example.com", clock_->now()).ok());
  const std::string path = database_path();
  // A second store on the same file, which differs in refusing credential writes.
  auto store = store::Store::open(path, std::make_shared<RefusingWrites>(credentials_));
  ASSERT_TRUE(store.ok()) << store.error();
  Tovlane other = Tovlane::with_store(std::move(*store), clock_, random_);

  auto adopted = other.adopt_session(session_for("user-9", "eve@example.com", "x"), dir(), clock_->now());
  ASSERT_FALSE(adopted.ok());
  EXPECT_NE(adopted.error().message().find("the keyring is locked"), std::string::npos);
  EXPECT_EQ(other.session().value(), std::nullopt);
  EXPECT_EQ(other.sign_in_request().value()->email, "eve@example.com") << "the same link can be used again";
  EXPECT_EQ(other.list_account().value(), std::nullopt);
  EXPECT_EQ(other.store().pending_commands().value().size(), 1u);
}

// An account change whose session the credential store refuses empties
// nothing: the store takes the session before the list is touched.
TEST_F(AdoptionTest, AnAccountChangeTheCredentialStoreRefusesLeavesTheListAndTheEarlierSession) {
  fill_list_of_user_1();
  const std::optional<std::string> earlier = credentials_->secret();
  const std::vector<std::string> queue_before = table_rows("pending_commands");
  const std::vector<std::string> pins_before = table_rows("pinned_items");
  const std::vector<std::string> items_before = table_rows("confirmed_items");
  // Two empty lists would also compare equal, which would prove nothing.
  ASSERT_FALSE(queue_before.empty());
  ASSERT_FALSE(pins_before.empty());
  ASSERT_FALSE(items_before.empty());
  auto store = store::Store::open(database_path(), std::make_shared<RefusingWrites>(credentials_));
  ASSERT_TRUE(store.ok()) << store.error();
  Tovlane other = Tovlane::with_store(std::move(*store), clock_, random_);

  auto adopted = other.adopt_session(session_for("user-2", "bob@example.com", "new"), dir(), clock_->now());
  ASSERT_FALSE(adopted.ok());
  EXPECT_NE(adopted.error().message().find("the keyring is locked"), std::string::npos);
  EXPECT_EQ(table_rows("pending_commands"), queue_before);
  EXPECT_EQ(table_rows("pinned_items"), pins_before);
  EXPECT_EQ(table_rows("confirmed_items"), items_before);
  EXPECT_EQ(cursor(), 42);
  EXPECT_EQ(credentials_->secret(), earlier);
  EXPECT_EQ(other.session().value(), session_for("user-1", "ann@example.com", "old"));
  EXPECT_EQ(other.sign_in_request().value()->email, "bob@example.com");
  EXPECT_EQ(other.list_account().value()->sub, "user-1");
  // The backup was written before the refusal and stays: a whole database.
  store::testing::RawDatabase backup(change_backup().string());
  // Each count is 1 from the helper, so the copy was made before anything was deleted.
  EXPECT_EQ(backup.value("SELECT count(*) FROM pending_commands"), "1");
  EXPECT_EQ(backup.value("SELECT count(*) FROM pinned_items"), "1");
}

// What the next start finds after an adoption from user-1 to user-2 was cut
// short, or some other session over user-1's list, and what settling makes
// of it: the session and the list agree afterwards, or the device is signed
// out with the list kept.
TEST_F(AdoptionTest, SettlingFinishesAChangeWhoseSessionWasStoredAndUndoesAnyOther) {
  const model::Session user_1 = session_for("user-1", "ann@example.com", "old");
  const model::Session user_2 = session_for("user-2", "bob@example.com", "new");
  // Each row arranges a change, a session and the list's owner, then gives the outcome. A change
  // is finished only if the stored session has its account id, as in the first row, where user-1's
  // list is emptied for user-2. In the next two rows the change is dropped and the list kept.
  // Without a change, user-2's session over user-1's list is signed out, but over a list without
  // an account it stays.
  const struct {
    const char* found;
    std::optional<model::AccountChange> change;
    std::optional<model::Session> session;
    bool list_of_nobody;
    // What settling leaves.
    bool list_reset;
    std::optional<std::string> session_sub;
    std::optional<std::string> list_sub;
    bool signed_out;
  } cases[] = {
      {"a change whose session was stored", model::AccountChange{"user-2"}, user_2, false,
       true, "user-2", "user-2", false},
      {"a change cut short before its session", model::AccountChange{"user-2"}, user_1, false,
       false, "user-1", "user-1", false},
      {"a change cut short before its session, signed out", model::AccountChange{"user-2"}, std::nullopt, false,
       false, std::nullopt, "user-1", false},
      {"another account's session without a change", std::nullopt, user_2, false,
       false, std::nullopt, "user-1", true},
      {"the list account's own session", std::nullopt, user_1, false,
       false, "user-1", "user-1", false},
      {"a session over a list of nobody yet", std::nullopt, user_2, true,
       false, "user-2", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found);
    // Clears what the case before left, so that the counts of 1 below hold exactly.
    for (const char* table : {"pending_commands", "pinned_items", "confirmed_items"}) {
      exec(std::string("DELETE FROM ") + table);
    }
    ASSERT_TRUE(store().set_list_account(std::nullopt).ok());
    fill_list_of_user_1();
    ASSERT_TRUE(store().set_account_change(c.change).ok());
    // Writes the session past store_session, which would also record a list account when there is
    // none.
    ASSERT_TRUE(store().set_session_record(c.session).ok());
    if (c.list_of_nobody) ASSERT_TRUE(store().set_list_account(std::nullopt).ok());

    auto settled = list().settle_account();
    ASSERT_TRUE(settled.ok()) << settled.error();
    EXPECT_EQ(settled->list_reset, c.list_reset);
    EXPECT_EQ(settled->signed_out.has_value(), c.signed_out);
    const std::optional<model::Session> session = list().session().value();
    EXPECT_EQ(session ? session->sub : std::nullopt, c.session_sub);
    EXPECT_EQ(settled->session, session) << "the settled session is the stored one";
    const std::optional<model::ListAccount> account = list().list_account().value();
    EXPECT_EQ(account ? std::optional<std::string>(account->sub) : std::nullopt, c.list_sub);
    // Whether finished or dropped, the mark is gone, so the next start does not judge it again.
    EXPECT_EQ(store().account_change().value(), std::nullopt);
    // The list goes only with a finished change; the request only with a stored session of the changed-to account.
    EXPECT_EQ(pending_count(), c.list_reset ? 0u : 1u);
    EXPECT_EQ(rows("pinned_items"), c.list_reset ? 0 : 1);
    EXPECT_EQ(list().sign_in_request().value().has_value(), !c.list_reset);
    // The cursor goes in two ways: with the emptied list, or by the sign-out, which keeps the list
    // but not its place in the sync.
    EXPECT_EQ(cursor().has_value(), !c.list_reset && !c.signed_out);
  }
}

}  // namespace
}  // namespace tovlane
