/*
 * Checks how the store keeps single settings as JSON text, one row per key in device_settings, and
 * how the session record goes to the credential store instead. Tests write through a typed setter
 * and read back through its getter, or put a raw row in with plant() and see what the getter makes
 * of it. stored() shows the table itself, so what was written can be told from what was merely
 * read. Two failures are kept apart: Corrupt for text that does not decode, Storage for a value of
 * the wrong SQL type or a refused write.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/case_names.h"
#include "core/store/testing/store_fixture.h"

namespace tovlane::store {
namespace {

using model::Error;

// Dereferences the parse result unchecked, so it takes only literals known to be valid RFC 3339.
Timestamp at(const char* text) { return *Timestamp::parse_rfc3339(text); }

class StoreDeviceSettings : public testing::StoreFixture {
 protected:
  // Both arguments are pasted into the SQL unescaped, so neither may contain a single quote.
  void plant(const std::string& key, const std::string& value) {
    exec("INSERT INTO device_settings (key, value) VALUES ('" + key + "', '" + value + "')");
  }
  // Sorted by key, so expected lists are alphabetical whatever the order of writing.
  std::vector<std::string> stored() {
    return rows("SELECT key || '=' || value FROM device_settings ORDER BY key");
  }
};

TEST_F(StoreDeviceSettings, AnEmptyTableGivesEveryDefault) {
  auto new_items = store().new_items();
  ASSERT_TRUE(new_items.ok());
  EXPECT_EQ(*new_items, (model::NewItems{model::Placement::Bottom, false}));
  auto usage = store().usage();
  ASSERT_TRUE(usage.ok());
  EXPECT_EQ(*usage, (model::Usage{true, std::nullopt, std::nullopt}));
  auto account = store().list_account();
  ASSERT_TRUE(account.ok());
  EXPECT_EQ(*account, std::nullopt);
  auto request = store().sign_in_request();
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(*request, std::nullopt);
  EXPECT_TRUE(stored().empty());  // reading writes nothing
}

TEST_F(StoreDeviceSettings, WritesCompactJsonAndReadsItBack) {
  const model::NewItems new_items{model::Placement::Top, true};
  // Not const like the others: its share flag is flipped further down for the second write.
  model::Usage usage{false, Date{2025, 3, 1}, "1.2.0"};
  const model::ListAccount account{"user-1", "ada@example.com"};
  const model::SignInRequest request{"ada@example.com", at("2025-03-01T08:30:00.250Z")};
  ASSERT_TRUE(store().set_new_items(new_items).ok());
  ASSERT_TRUE(store().set_usage(usage).ok());
  ASSERT_TRUE(store().set_list_account(account).ok());
  ASSERT_TRUE(store().set_sign_in_request(request).ok());
  // The exact text is compared, so field names, field order and the lack of spaces are all pinned.
  EXPECT_EQ(stored(), (std::vector<std::string>{
                          "list_account={\"sub\":\"user-1\",\"email\":\"ada@example.com\"}",
                          "new_items={\"placement\":\"top\",\"pinned\":true}",
                          "sign_in_request={\"email\":\"ada@example.com\",\"requestedAt\":\"2025-03-01T08:30:00.250Z\"}",
                          "usage={\"share\":false,\"lastDayUsed\":\"2025-03-01\",\"lastVersion\":\"1.2.0\"}",
                      }));
  EXPECT_EQ(store().new_items().value(), new_items);
  EXPECT_EQ(store().usage().value(), usage);
  EXPECT_EQ(store().list_account().value(), account);
  EXPECT_EQ(store().sign_in_request().value(), request);

  // A second write replaces the value in the same row.
  usage.share = true;
  ASSERT_TRUE(store().set_usage(usage).ok());
  EXPECT_EQ(store().usage().value(), usage);
  // The getter alone would not show a second row under the same key, so the rows are counted.
  EXPECT_EQ(rows("SELECT key FROM device_settings WHERE key = 'usage'").size(), 1u);
}

TEST_F(StoreDeviceSettings, ClearingAnOptionalSettingStoresNullInItsRow) {
  ASSERT_TRUE(store().set_sign_in_request(model::SignInRequest{"a@b.c", at("2025-03-01T08:30:00Z")}).ok());
  ASSERT_TRUE(store().set_sign_in_request(std::nullopt).ok());
  // Never set in this test, so clearing alone has to create the row.
  ASSERT_TRUE(store().set_list_account(std::nullopt).ok());
  // This is the JSON text null, not SQL NULL, which would have turned the whole key || '=' ||
  // value into NULL.
  EXPECT_EQ(stored(), (std::vector<std::string>{"list_account=null", "sign_in_request=null"}));
  EXPECT_EQ(store().sign_in_request().value(), std::nullopt);
  EXPECT_EQ(store().list_account().value(), std::nullopt);
}

struct StoredCase {
  // Also becomes the test's name through case_name, so it must differ between cases.
  const char* why;
  const char* key;
  const char* value;
  bool ok;  // false: the read fails with Corrupt
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.why; }

// WithParamInterface rather than TestWithParam, because the fixture already derives from
// ::testing::Test.
class StoreDeviceSettingsStored : public StoreDeviceSettings,
                                  public ::testing::WithParamInterface<StoredCase> {};

// Reads the setting of the case's key; true when it read, and checks that a
// failure is Corrupt with the reader's message.
Expected<bool, Error> read_setting(Store& store, const std::string& key) {
  // The four getters return different types; this drops the value and keeps success or the error.
  auto ok = [](const auto& read) -> Expected<bool, Error> {
    if (read.ok()) return true;
    return fail(read.error());
  };
  if (key == "new_items") return ok(store.new_items());
  if (key == "usage") return ok(store.usage());
  if (key == "list_account") return ok(store.list_account());
  // Any other key ends up here, so a misspelt key in a case would read sign_in_request and find no
  // row.
  return ok(store.sign_in_request());
}

TEST_P(StoreDeviceSettingsStored, ReadsOrFailsWithCorrupt) {
  plant(GetParam().key, GetParam().value);
  auto read = read_setting(store(), GetParam().key);
  if (GetParam().ok) {
    EXPECT_TRUE(read.ok()) << read.error().message();
    return;
  }
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), Error::Kind::Corrupt) << read.error().message();
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(read.error().message().rfind("stored data is unreadable: ", 0), 0u) << read.error().message();
}

// Null is a value only for an optional setting: list_account takes it, even with spaces around it,
// while usage and new_items refuse it. In the garbage case a complete object is followed by x, so
// the reader must also check that nothing comes after the value.
INSTANTIATE_TEST_SUITE_P(
    Reads, StoreDeviceSettingsStored,
    ::testing::Values(StoredCase{"usage null fails", "usage", "null", false},
                      StoredCase{"new items null fails", "new_items", "null", false},
                      StoredCase{"new items missing pinned fails", "new_items", "{\"placement\":\"top\"}", false},
                      StoredCase{"list account null is none", "list_account", " null ", true},
                      StoredCase{"list account with garbage fails", "list_account", "{\"sub\":\"s\"} x", false},
                      StoredCase{"sign in request unreadable fails", "sign_in_request", "[", false}),
    [](const auto& info) { return testing::case_name(info.param.why); });

// An object without any field is enough for usage, whereas new_items fails above when just pinned
// is absent.
TEST_F(StoreDeviceSettings, UsageFromAnEmptyObjectIsTheDefault) {
  plant("usage", "{}");
  EXPECT_EQ(store().usage().value(), model::Usage{});
}

TEST_F(StoreDeviceSettings, AValueOfTheWrongTypeIsStorage) {
  // A blob literal: the value's SQL type is wrong, so the read fails as Storage before its content
  // matters.
  exec("INSERT INTO device_settings (key, value) VALUES ('usage', X'7B7D')");
  auto usage = store().usage();
  ASSERT_FALSE(usage.ok());
  EXPECT_EQ(usage.error().kind(), Error::Kind::Storage) << usage.error().message();
}

TEST_F(StoreDeviceSettings, TheGenericReaderTakesAnyDecoder) {
  plant("list_account", "{\"sub\":\"s\"}");
  auto raw = store().device_setting("list_account", model::ListAccount::deserialize);
  ASSERT_TRUE(raw.ok());
  // The generic reader keeps the record's own optional: a row holding a
  // record is some(some(record)).
  ASSERT_TRUE(raw->has_value());
  EXPECT_EQ(**raw, std::optional<model::ListAccount>(model::ListAccount{"s", std::nullopt}));
  // A key without a row is no error; it shows as an empty outer optional.
  auto missing = store().device_setting("no_such_key", model::ListAccount::deserialize);
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
}

// Tokens live in the credential store only; the generic writer must not be
// a way around that.
TEST_F(StoreDeviceSettings, TheGenericWriterRefusesTheSessionKey) {
  auto written = store().set_device_setting("session", "{\"accessToken\":\"acc-1\"}");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind(), Error::Kind::Storage);
  EXPECT_TRUE(stored().empty());
}

TEST_F(StoreDeviceSettings, TheSessionRecordGoesToTheCredentialStoreAsItsJson) {
  const model::Session session{"user-1", std::nullopt, "acc-1", at("2025-03-01T08:30:00Z"), "ref-1"};
  ASSERT_TRUE(store().set_session_record(session).ok());
  // Compared with serialize()'s own output, so this pins that the record is passed on whole, not
  // how its JSON looks.
  EXPECT_EQ(credentials_->secret(), std::optional<std::string>(model::Session::serialize(session)));
  EXPECT_TRUE(stored().empty());
  auto read = store().session_record();
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(*read, std::optional<model::Session>(session));
  ASSERT_TRUE(store().set_session_record(std::nullopt).ok());
  // Clearing removes the secret itself, unlike the optional settings, which keep a row holding
  // null.
  EXPECT_EQ(credentials_->secret(), std::nullopt);
  EXPECT_EQ(store().session_record().value(), std::nullopt);
}

TEST_F(StoreDeviceSettings, AnUnreadableSessionIsCorrupt) {
  // Bypasses set_session_record, so that the reader meets JSON lacking the other fields of a
  // session.
  ASSERT_TRUE(credentials_->write("{\"accessToken\":\"acc-1\"}").ok());
  auto read = store().session_record();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), Error::Kind::Corrupt);
  // The message names the fault, never the token.
  EXPECT_EQ(read.error().message().find("acc-1"), std::string::npos);
}

}  // namespace
}  // namespace tovlane::store
