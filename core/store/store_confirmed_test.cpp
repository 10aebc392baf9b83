/*
 * Plants rows with raw SQL and checks what the store's readers of confirmed data make of them.
 * Each planting helper starts from a sound row and replaces single columns, so a test shows the
 * effect of one odd value at a time. The sound rows and the expected records are written out
 * separately and must be changed together. Parameterised suites divide the odd values into those
 * that read as some fallback and those that fail the whole read, and in the second group the kind
 * of error matters. The remaining tests cover preferences, the version lookup and the sync cursor.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/base/testing/case_names.h"
#include "core/model/records_json.h"
#include "core/store/testing/store_fixture.h"

namespace tovlane::store {
namespace {

using model::CommandTarget;
using model::Error;

// Both helpers dereference the parse result unchecked, so they are only for literals known to be
// well formed.
Uuid id(const char* text) { return *Uuid::parse(text); }
Timestamp at(const char* text) { return *Timestamp::parse_rfc3339(text); }

constexpr const char* kItem = "5d2f0a3e-9b1c-4c2d-8e3f-0a1b2c3d4e5f";
constexpr const char* kContext = "a1b2c3d4-0000-4000-8000-00000000c0de";
constexpr const char* kNote = "00000000-0000-4000-8000-0000000000aa";
constexpr const char* kAction = "00000000-0000-4000-8000-0000000000bb";

// The item and the context of the sound rows planted below.
model::Item expected_item() {
  model::Item item;
  item.id = id(kItem);
  item.context_id = id(kContext);
  item.title = "Pay rent";
  item.description = "by Friday";
  item.rank = "U";
  item.status = model::Status::Completed;
  // The row holds 10:30 at offset +02:00, which is this same instant: 10:30 less two hours is
  // 08:30 UTC.
  item.snoozed_until = at("2025-03-01T08:30:00Z");
  item.notes = {model::Note{id(kNote), "call", at("2025-03-01T08:00:00Z")}};
  item.actions = {model::Action{id(kAction), "find iban", "V", true}};
  // The fraction of a second shows that times are not cut to whole seconds.
  item.completed_at = at("2025-03-02T09:00:00.250Z");
  item.removed = false;
  item.version = 12;
  return item;
}

model::Context expected_context() {
  model::Context context;
  context.id = id(kContext);
  context.name = "Work";
  context.colour = "blue";
  context.schedule = {schedule::Window{{1, 2}, "09:00", "17:30"}};
  context.nudge_minutes = 30;
  // True here and false in the item, so the two records between them cover both values of the
  // flag.
  context.removed = true;
  context.version = 4;
  return context;
}

class StoreConfirmed : public testing::StoreFixture {
 protected:
  // An item row whose columns are all sound; `overrides` replaces some of
  // them by name with SQL literals.
  void plant_item(const std::map<std::string, std::string>& overrides = {}) {
    // The values are SQL literals, so text carries its own single quotes inside the C++ string,
    // and numbers and NULL go without.
    std::map<std::string, std::string> columns = {
        {"id", "'" + std::string(kItem) + "'"},
        {"context_id", "'" + std::string(kContext) + "'"},
        {"title", "'Pay rent'"},
        {"description", "'by Friday'"},
        {"rank", "'U'"},
        {"status", "'completed'"},
        {"snoozed_until", "'2025-03-01T10:30:00+02:00'"},
        {"notes", "'[{\"id\":\"" + std::string(kNote) + "\",\"text\":\"call\",\"addedAt\":\"2025-03-01T08:00:00Z\"}]'"},
        {"removed", "0"},
        {"version", "12"},
        {"actions", "'[{\"id\":\"" + std::string(kAction) + "\",\"text\":\"find iban\",\"rank\":\"V\",\"done\":true}]'"},
        {"completed_at", "'2025-03-02T09:00:00.250Z'"},
    };
    // A name already in the map is replaced; any other name would be added to the INSERT as a
    // further column.
    for (const auto& [name, literal] : overrides) columns[name] = literal;
    plant("confirmed_items", columns);
  }

  void plant_context(const std::map<std::string, std::string>& overrides = {}) {
    // Kept in step with expected_context(): days 1 and 2, 09:00 to 17:30, thirty minutes, removed,
    // version 4.
    std::map<std::string, std::string> columns = {
        {"id", "'" + std::string(kContext) + "'"},
        {"name", "'Work'"},
        {"colour", "'blue'"},
        {"schedule", "'[{\"days\":[1,2],\"start\":\"09:00\",\"end\":\"17:30\"}]'"},
        {"nudge_minutes", "30"},
        {"removed", "1"},
        {"version", "4"},
    };
    for (const auto& [name, literal] : overrides) columns[name] = literal;
    plant("confirmed_contexts", columns);
  }

  // Both lists are built in one pass over the map, so each literal stands at the position of its
  // column name. For example, id with 'a' and version with 4 give (id, version) VALUES ('a', 4).
  // Literals go in unescaped.
  void plant(const std::string& table, const std::map<std::string, std::string>& columns) {
    std::string names, values;
    for (const auto& [name, literal] : columns) {
      names += (names.empty() ? "" : ", ") + name;
      values += (values.empty() ? "" : ", ") + literal;
    }
    exec("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")");
  }
};

TEST_F(StoreConfirmed, ReadsEveryColumnOfAnItem) {
  plant_item();
  auto items = store().confirmed_items();
  ASSERT_TRUE(items.ok()) << items.error().message();
  // Comparing whole records also catches two columns of the same type that were swapped in the
  // reader.
  EXPECT_EQ(*items, std::vector<model::Item>{expected_item()});
}

TEST_F(StoreConfirmed, ReadsEveryColumnOfAContext) {
  plant_context();
  auto contexts = store().confirmed_contexts();
  ASSERT_TRUE(contexts.ok()) << contexts.error().message();
  EXPECT_EQ(*contexts, std::vector<model::Context>{expected_context()});
}

// An empty table must be a success with no elements, so callers need no special case for a list
// that was never synced.
TEST_F(StoreConfirmed, EmptyTablesReadAsEmptyLists) {
  auto items = store().confirmed_items();
  ASSERT_TRUE(items.ok());
  EXPECT_TRUE(items->empty());
  auto contexts = store().confirmed_contexts();
  ASSERT_TRUE(contexts.ok());
  EXPECT_TRUE(contexts->empty());
}

// Holds the columns to replace in the sound row and the matching change to the expected item.
// Fields that adjust leaves alone must still read as in the sound row, so an odd value may not
// disturb its neighbours.
struct ItemCase {
  const char* why;
  std::map<std::string, std::string> columns;
  void (*adjust)(model::Item& item);
};

// GoogleTest finds this overload by the argument's type and prints the reason instead of the raw
// bytes of the struct.
void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.why; }

class StoreConfirmedItemLenient : public StoreConfirmed, public ::testing::WithParamInterface<ItemCase> {};

// The row and the expectation start from the same sound item and differ only by what the case
// describes.
TEST_P(StoreConfirmedItemLenient, ReadsOddValuesWithoutFailing) {
  plant_item(GetParam().columns);
  auto items = store().confirmed_items();
  ASSERT_TRUE(items.ok()) << items.error().message();
  model::Item expected = expected_item();
  GetParam().adjust(expected);
  EXPECT_EQ(*items, std::vector<model::Item>{expected});
}

// The first case differs from the accepted text only in its capital letter, which is enough to
// make the item open. The lambdas capture nothing, as they must to convert to the plain function
// pointer in ItemCase.
INSTANTIATE_TEST_SUITE_P(
    Reads, StoreConfirmedItemLenient,
    ::testing::Values(
        ItemCase{"status other than completed is open", {{"status", "'Completed'"}},
                 [](model::Item& item) { item.status = model::Status::Open; }},
        ItemCase{"unreadable snooze is not snoozed", {{"snoozed_until", "'later'"}},
                 [](model::Item& item) { item.snoozed_until.reset(); }},
        ItemCase{"null times and description are absent",
                 {{"snoozed_until", "NULL"}, {"completed_at", "NULL"}, {"description", "NULL"}},
                 [](model::Item& item) {
                   item.snoozed_until.reset();
                   item.completed_at.reset();
                   // A null description is absent, which is not the same as an empty text.
                   item.description.reset();
                 }},
        ItemCase{"ids that are not UUIDs are nil", {{"id", "'item-1'"}, {"context_id", "'home'"}},
                 [](model::Item& item) { item.id = Uuid::nil(); item.context_id = Uuid::nil(); }},
        ItemCase{"no context is the default context", {{"context_id", "NULL"}},
                 [](model::Item& item) { item.context_id.reset(); }},
        ItemCase{"any flag but 0 is true", {{"removed", "7"}},
                 [](model::Item& item) { item.removed = true; }}),
    [](const auto& info) { return testing::case_name(info.param.why); });

// Replaces one column with a value that must fail the read, and names the kind of error expected:
// Corrupt when the text is there but its JSON is unusable, Storage when the column itself has the
// wrong type.
struct StrictCase {
  const char* why;
  const char* column;
  const char* literal;
  Error::Kind kind;
};

void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.why; }

class StoreConfirmedItemStrict : public StoreConfirmed, public ::testing::WithParamInterface<StrictCase> {};

TEST_P(StoreConfirmedItemStrict, FailsTheWholeRead) {
  // It needs an id of its own to stand apart from the row planted next. With a good row present,
  // the test shows that the read gives up entirely and does not return the readable part.
  plant_item({{"id", "'00000000-0000-4000-8000-000000000001'"}});  // a sound row beside it
  plant_item({{GetParam().column, GetParam().literal}});
  auto items = store().confirmed_items();
  ASSERT_FALSE(items.ok());
  EXPECT_EQ(items.error().kind(), GetParam().kind) << items.error().message();
  // The start of the message must agree with the kind, so the two cannot drift apart.
  const char* prefix = GetParam().kind == Error::Kind::Corrupt ? "stored data is unreadable: " : "storage failed: ";
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with the prefix.
  EXPECT_EQ(items.error().message().rfind(prefix, 0), 0u) << items.error().message();
}

// Text columns have text affinity, so a wrong type can only be a blob there.
INSTANTIATE_TEST_SUITE_P(
    Reads, StoreConfirmedItemStrict,
    ::testing::Values(StrictCase{"notes that are not JSON", "notes", "'['", Error::Kind::Corrupt},
                      StrictCase{"notes that are not a list", "notes", "'{}'", Error::Kind::Corrupt},
                      StrictCase{"actions missing a key", "actions",
                                 "'[{\"id\":\"00000000-0000-4000-8000-0000000000bb\",\"text\":\"t\",\"rank\":\"V\"}]'",
                                 Error::Kind::Corrupt},
                      StrictCase{"a title that is a blob", "title", "X'41'", Error::Kind::Storage},
                      StrictCase{"an id that is a blob", "id", "X'41'", Error::Kind::Storage},
                      StrictCase{"a version that is text", "version", "'twelve'", Error::Kind::Storage},
                      StrictCase{"a flag that is text", "removed", "'yes'", Error::Kind::Storage},
                      StrictCase{"a time that is a blob", "completed_at", "X'00'", Error::Kind::Storage}),
    [](const auto& info) { return testing::case_name(info.param.why); });

// Pairs an SQL literal with the interval it must read as. The separate flag is needed because none
// is also a valid result, the one that NULL gives.
struct NudgeCase {
  const char* literal;
  std::optional<std::uint32_t> expected;  // none with ok = false: the read fails
  bool ok;
};

void PrintTo(const NudgeCase& c, std::ostream* os) { *os << c.literal; }

class StoreConfirmedNudge : public StoreConfirmed, public ::testing::WithParamInterface<NudgeCase> {};

TEST_P(StoreConfirmedNudge, ReadsAsAnUnsigned32BitInterval) {
  plant_context({{"nudge_minutes", GetParam().literal}});
  auto contexts = store().confirmed_contexts();
  // A value out of range must be an error: if -1 were converted silently, it would become
  // 4294967295 minutes.
  if (!GetParam().ok) {
    ASSERT_FALSE(contexts.ok());
    EXPECT_EQ(contexts.error().kind(), Error::Kind::Storage) << contexts.error().message();
    return;
  }
  ASSERT_TRUE(contexts.ok()) << contexts.error().message();
  // Stops the test here if the list is empty, since front() on an empty vector is undefined.
  ASSERT_EQ(contexts->size(), 1u);
  EXPECT_EQ(contexts->front().nudge_minutes, GetParam().expected);
}

// The bounds are tried from both sides: 0 and 4294967295, which is 2 to the power 32 less 1, are
// read, and their outer neighbours -1 and 4294967296 fail.
INSTANTIATE_TEST_SUITE_P(Reads, StoreConfirmedNudge,
                         ::testing::Values(NudgeCase{"NULL", std::nullopt, true},
                                           NudgeCase{"0", 0u, true},
                                           NudgeCase{"4294967295", 4294967295u, true},
                                           NudgeCase{"-1", std::nullopt, false},
                                           NudgeCase{"4294967296", std::nullopt, false},
                                           NudgeCase{"'thirty'", std::nullopt, false}),
    tovlane::testing::NamedBy<&NudgeCase::literal>());

TEST_F(StoreConfirmed, AnUnreadableScheduleFailsWithCorrupt) {
  // Valid JSON, but the window lacks its start and end, so the failure comes from the shape and
  // not from the syntax.
  plant_context({{"schedule", "'[{\"days\":[1]}]'"}});
  auto contexts = store().confirmed_contexts();
  ASSERT_FALSE(contexts.ok());
  EXPECT_EQ(contexts.error().kind(), Error::Kind::Corrupt) << contexts.error().message();
}

TEST_F(StoreConfirmed, NoPreferencesRowGivesTheDefaults) {
  auto preferences = store().confirmed_preferences();
  ASSERT_TRUE(preferences.ok()) << preferences.error().message();
  EXPECT_EQ(*preferences, model::Preferences::defaults());
  // Given as a number, because the comparison with defaults() would pass whatever version they
  // carried.
  EXPECT_EQ(preferences->version, -1);
}

TEST_F(StoreConfirmed, PreferencesTakeTheirVersionFromTheJsonNotTheColumn) {
  model::Preferences stored;
  stored.default_context_name = "Desk";
  stored.nudge_minutes = 45;
  stored.context_switch = model::ContextSwitch{id(kContext), at("2025-03-01T18:00:00Z")};
  // Set to 9 here while the column below gets 3, so each reader shows which of the two it uses.
  stored.version = 9;
  // The JSON goes straight between single quotes, so the values chosen above must not contain an
  // apostrophe, which would end the SQL literal early.
  exec("INSERT INTO confirmed_preferences (id, preferences, version) VALUES (1, '" +
       model::serialize(stored) + "', 3)");
  auto preferences = store().confirmed_preferences();
  ASSERT_TRUE(preferences.ok()) << preferences.error().message();
  EXPECT_EQ(*preferences, stored);
  auto version = store().confirmed_version(CommandTarget::preferences());
  ASSERT_TRUE(version.ok());
  EXPECT_EQ(*version, std::optional<std::int64_t>(3));
}

TEST_F(StoreConfirmed, UnreadablePreferencesFailWithCorrupt) {
  // The JSON parses but lacks other required fields. A partial record must fail and may not be
  // filled up with defaults.
  exec("INSERT INTO confirmed_preferences (id, preferences, version) VALUES (1, '{\"nudgeMinutes\":15}', 3)");
  auto preferences = store().confirmed_preferences();
  ASSERT_FALSE(preferences.ok());
  EXPECT_EQ(preferences.error().kind(), Error::Kind::Corrupt);
  EXPECT_EQ(preferences.error().message().rfind("stored data is unreadable: missing field", 0), 0u)
      << preferences.error().message();
}

// Looks up present and absent targets against one item and one context. No preferences row is
// planted, so that target has no version either.
TEST_F(StoreConfirmed, ConfirmedVersionOfEachKindOfTarget) {
  plant_item();
  plant_context();
  // An id that is in neither table.
  const Uuid other = id("00000000-0000-4000-8000-000000000009");
  const std::vector<std::pair<CommandTarget, std::optional<std::int64_t>>> cases = {
      {CommandTarget::item(id(kItem)), 12},
      {CommandTarget::context(id(kContext)), 4},
      {CommandTarget::item(other), std::nullopt},
      // The ids of the two tables do not mix.
      {CommandTarget::context(id(kItem)), std::nullopt},
      {CommandTarget::preferences(), std::nullopt},
  };
  for (const auto& [target, expected] : cases) {
    // Names the target in any failure inside the loop, since all cases share the same assertions.
    SCOPED_TRACE(std::string(target.kind_text()) + " " + target.id().to_string());
    auto version = store().confirmed_version(target);
    ASSERT_TRUE(version.ok()) << version.error().message();
    EXPECT_EQ(*version, expected);
  }
}

TEST_F(StoreConfirmed, CursorIsAbsentUntilStored) {
  auto none = store().cursor();
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, std::nullopt);
  // This is 2 to the power 53 plus 1, which a double cannot hold: going through one would give
  // 9007199254740992.
  exec("INSERT INTO sync_state (key, value) VALUES ('cursor', 9007199254740993)");
  auto cursor = store().cursor();
  ASSERT_TRUE(cursor.ok());
  EXPECT_EQ(*cursor, std::optional<std::int64_t>(9007199254740993));
}

}  // namespace
}  // namespace tovlane::store
