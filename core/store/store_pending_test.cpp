/*
 * Checks the queue of pending commands through the store's own calls: how a command looks as a
 * row, which commands each read returns and in what order, and which rows marking and deleting
 * touch. Commands normally go in through insert_pending; rows that need odd contents go in as raw
 * SQL through plant(). Results come back mostly through read_all(), whose queue order the expected
 * lists rely on. Two parameterised suites draw the line between odd values that still read and
 * values that fail the whole read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/case_names.h"
#include "core/store/testing/confirmed_rows.h"
#include "core/store/testing/store_fixture.h"

namespace tovlane::store {
namespace {

using model::CommandTarget;
using model::PendingCommand;

// Like at() below, this dereferences the parse result unchecked, so it is only for literals known
// to parse.
Uuid id(const char* text) { return *Uuid::parse(text); }
Timestamp at(const char* text) { return *Timestamp::parse_rfc3339(text); }

// The names follow the usual order of queuing, but reads sort by seq and not by these ids.
constexpr const char* kFirst = "00000000-0000-4000-8000-000000000001";
constexpr const char* kSecond = "00000000-0000-4000-8000-000000000002";
constexpr const char* kThird = "00000000-0000-4000-8000-000000000003";
constexpr const char* kFourth = "00000000-0000-4000-8000-000000000004";
// Serves as the target of item and context commands alike, since the kind is stored beside the id.
constexpr const char* kItem = "5d2f0a3e-9b1c-4c2d-8e3f-0a1b2c3d4e5f";

// Item, time and the empty applied version are fixed, so two commands made here differ only in id
// and title.
PendingCommand retitle(const char* command_id, const char* title = "Pay rent") {
  return PendingCommand{id(command_id), CommandTarget::item(id(kItem)), model::RetitleItem{title},
                        std::nullopt, at("2025-03-01T08:30:00Z")};
}

class StorePending : public testing::StoreFixture {
 protected:
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed read
  // the test goes on with an empty list, and the failure is already recorded.
  std::vector<PendingCommand> read_all() {
    auto commands = store().pending_commands();
    EXPECT_TRUE(commands.ok()) << commands.error().message();
    return commands.ok() ? *commands : std::vector<PendingCommand>{};
  }

  // A row planted behind the store's back; `values` is the SQL list of
  // (id, target_kind, target_id, change, applied_version, queued_at).
  void plant(const std::string& values) {
    // The text brings its own parentheses and quotes, which lets a case plant NULL, a number or a
    // blob in any column.
    exec("INSERT INTO pending_commands (id, target_kind, target_id, change, applied_version, "
         "queued_at) VALUES " + values);
  }
};

TEST_F(StorePending, EveryKindOfTargetReadsBackAsQueued) {
  // One command for each kind of target, each with a different change. The second has an applied
  // version, so both a number and NULL make the round trip.
  const std::vector<PendingCommand> queued = {
      PendingCommand{id(kFirst), CommandTarget::item(id(kItem)),
                     model::AddItem{"Pay rent", std::nullopt, "U", std::nullopt}, std::nullopt,
                     at("2025-03-01T08:30:00Z")},
      PendingCommand{id(kSecond), CommandTarget::context(id(kItem)), model::RenameContext{"Work"}, 42,
                     at("2025-03-01T08:30:01Z")},
      PendingCommand{id(kThird), CommandTarget::preferences(), model::ChangeNudgeSound{false},
                     std::nullopt, at("2025-03-01T08:30:02Z")},
  };
  for (const PendingCommand& command : queued) ASSERT_TRUE(store().insert_pending(command).ok());
  EXPECT_EQ(read_all(), queued);
}

TEST_F(StorePending, APreferencesCommandIsStoredWithTheNilId) {
  PendingCommand command{id(kFirst), CommandTarget::preferences(), model::ChangeNudgeInterval{30},
                         std::nullopt, at("2025-03-01T08:30:00Z")};
  ASSERT_TRUE(store().insert_pending(command).ok());
  // The row is shown with | between its columns and NULL for a missing value, so the trailing NULL
  // is the absent applied version.
  EXPECT_EQ(rows("SELECT target_kind, target_id, change, applied_version FROM pending_commands"),
            std::vector<std::string>{"preferences|00000000-0000-0000-0000-000000000000|"
                                     "{\"type\":\"changeNudgeInterval\",\"nudgeMinutes\":30}|NULL"});
  EXPECT_EQ(read_all(), std::vector<PendingCommand>{command});
}

struct QueuedAtCase {
  std::optional<Timestamp> queued_at;
  // The exact column text expected, and through NamedBy also the source of the case's name, so it
  // must be unique.
  const char* stored;
};

void PrintTo(const QueuedAtCase& c, std::ostream* os) { *os << c.stored; }

// Adds the parameter to the shared fixture, so plain and parameterised tests use the same helpers.
class StorePendingQueuedAt : public StorePending,
                             public ::testing::WithParamInterface<QueuedAtCase> {};

TEST_P(StorePendingQueuedAt, IsWrittenWithAnOffsetAndReadsBackToTheSameInstant) {
  PendingCommand command = retitle(kFirst);
  command.queued_at = GetParam().queued_at;
  ASSERT_TRUE(store().insert_pending(command).ok());
  // ifnull turns an SQL NULL into the text NULL, which lets the case without a time be compared
  // like the others.
  EXPECT_EQ(value("SELECT ifnull(queued_at, 'NULL') FROM pending_commands"), GetParam().stored);
  EXPECT_EQ(read_all(), std::vector<PendingCommand>{command});
}

// The fraction is as long as the value needs: none for whole seconds, three digits for 250
// milliseconds, nine for one nanosecond. The third case starts from Unix seconds for the same
// 08:30:00 and adds that nanosecond.
INSTANTIATE_TEST_SUITE_P(
    Times, StorePendingQueuedAt,
    ::testing::Values(QueuedAtCase{at("2025-03-01T08:30:00Z"), "2025-03-01T08:30:00+00:00"},
                      QueuedAtCase{at("2025-03-01T08:30:00.250Z"), "2025-03-01T08:30:00.250+00:00"},
                      QueuedAtCase{Timestamp::from_unix(1740817800, 1), "2025-03-01T08:30:00.000000001+00:00"},
                      QueuedAtCase{std::nullopt, "NULL"}),
    tovlane::testing::NamedBy<&QueuedAtCase::stored>());

TEST_F(StorePending, KeepsQueueOrderAcrossDeletions) {
  for (const char* command_id : {kFirst, kSecond, kThird}) {
    ASSERT_TRUE(store().insert_pending(retitle(command_id)).ok());
  }
  ASSERT_TRUE(store().delete_pending(id(kSecond)).ok());
  ASSERT_TRUE(store().insert_pending(retitle(kFourth)).ok());
  // A freed place is never reused: the newest command stays last.
  ASSERT_TRUE(store().insert_pending(retitle(kSecond, "again")).ok());
  std::vector<Uuid> ids;
  for (const PendingCommand& command : read_all()) ids.push_back(command.id);
  // The second command went out and was queued again, so it now stands behind the fourth although
  // its id is lower.
  EXPECT_EQ(ids, (std::vector<Uuid>{id(kFirst), id(kThird), id(kFourth), id(kSecond)}));
}

// A seq read with the queue finds the row without the id; it must never
// mark another command, nor keep the command from being marked by its id.
TEST_F(StorePending, AnAppliedVersionIsRecordedOnTheIdsCommandWhateverSeqComesWithIt) {
  for (const char* command_id : {kFirst, kSecond, kThird}) {
    ASSERT_TRUE(store().insert_pending(retitle(command_id)).ok());
  }
  // The limit is well above the three queued commands, so it cuts nothing off.
  const std::vector<QueuedCommand> queue = store().unsent_queue(10).value();
  ASSERT_EQ(queue.size(), 3u);
  EXPECT_EQ(queue[0].command, read_all()[0]);
  // Only the order of the seqs is checked; their actual values are left to the database.
  EXPECT_LT(queue[0].seq, queue[1].seq);
  EXPECT_LT(queue[1].seq, queue[2].seq);
  const std::int64_t first = queue[0].seq, second = queue[1].seq, third = queue[2].seq;

  using Versions = std::vector<std::optional<std::int64_t>>;
  struct Case {
    const char* name;
    AppliedVersion applied;
    Versions after;  // of the three commands, in queue order
  };
  // The cases run in turn on one queue, so each expected list builds on the one before. In the
  // second, the seq belongs to another command, the update by seq matches nothing, and the
  // fallback by id turns the first command's 7 into 8 while the second stays unmarked. The last
  // has a valid seq but an id that is not queued, so neither update finds a row.
  const Case cases[] = {
      {"its own seq", {id(kFirst), 7, first}, {7, std::nullopt, std::nullopt}},
      {"another command's seq", {id(kFirst), 8, second}, {8, std::nullopt, std::nullopt}},
      {"no seq", {id(kSecond), 9, std::nullopt}, {8, 9, std::nullopt}},
      {"an id not queued", {id(kFourth), 10, third}, {8, 9, std::nullopt}},
  };
  for (const Case& c : cases) {
    // Adds the case's name to any failure in this round of the loop.
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(store().set_applied_versions(std::span(&c.applied, 1)).ok());
    Versions versions;
    for (const PendingCommand& command : read_all()) versions.push_back(command.applied_version);
    EXPECT_EQ(versions, c.after);
  }
}

// The batch after one being pushed: later unsent commands only, in order.
TEST_F(StorePending, TheUnsentCommandsAfterASeqSkipEarlierAndSentOnes) {
  for (const char* command_id : {kFirst, kSecond, kThird, kFourth}) {
    ASSERT_TRUE(store().insert_pending(retitle(command_id)).ok());
  }
  const std::vector<QueuedCommand> queue = store().unsent_queue(10).value();
  ASSERT_EQ(queue.size(), 4u);
  // Gives the third command a version, so it counts as sent and must be skipped although its seq
  // lies above the starting point.
  ASSERT_TRUE(store().set_applied_version(id(kThird), 5).ok());
  // Reduces the result to ids, which is enough to show both the selection and its order.
  const auto ids_after = [&](std::int64_t seq, std::size_t limit) {
    const std::vector<QueuedCommand> after = store().unsent_queue_after(seq, limit).value();
    std::vector<Uuid> ids;
    for (const QueuedCommand& queued : after) ids.push_back(queued.command.id);
    return ids;
  };
  // The first is left out because the bound is exclusive and the third because it has a version,
  // which leaves the second and fourth.
  EXPECT_EQ(ids_after(queue[0].seq, 10), (std::vector<Uuid>{id(kSecond), id(kFourth)}));
  // The same start with room for one: the limit keeps the earliest match.
  EXPECT_EQ(ids_after(queue[0].seq, 1), (std::vector<Uuid>{id(kSecond)}));
  // Nothing lies behind the last seq, which gives an empty list and no error.
  EXPECT_EQ(ids_after(queue[3].seq, 10), std::vector<Uuid>{});
}

TEST_F(StorePending, DeletingAnIdThatIsNotQueuedSucceeds) {
  ASSERT_TRUE(store().insert_pending(retitle(kFirst)).ok());
  // Deleting no row counts as success, so a caller need not know whether the command is still
  // queued.
  EXPECT_TRUE(store().delete_pending(id(kSecond)).ok());
  EXPECT_EQ(read_all().size(), 1u);
}

// The calls that take many ids run one statement over all of them: each id
// must get its own binding, not the first one's or none.
TEST_F(StorePending, CallsOverManyIdsTreatEachIdOnItsOwn) {
  for (const char* command_id : {kFirst, kSecond, kThird, kFourth}) {
    ASSERT_TRUE(store().insert_pending(retitle(command_id)).ok());
  }
  // No entry has a seq, so each goes through the update by id. Three different versions would
  // expose a binding carried over from the entry before.
  const std::vector<AppliedVersion> applied = {{id(kFirst), 4}, {id(kSecond), 5}, {id(kThird), 6}};
  ASSERT_TRUE(store().set_applied_versions(applied).ok());
  std::vector<std::optional<std::int64_t>> versions;
  for (const PendingCommand& command : read_all()) versions.push_back(command.applied_version);
  EXPECT_EQ(versions, (std::vector<std::optional<std::int64_t>>{4, 5, 6, std::nullopt}));

  // Version 5 lies between the applied versions: 4 and 5 have been reached, 6 has not, and the
  // fourth command has none to compare. The equal case matters, as it shows that reaching a
  // version is enough.
  model::Item confirmed{.id = id(kItem), .title = "Pay rent", .rank = "U", .version = 5};
  ASSERT_TRUE(store::testing::insert_confirmed_item(store(), confirmed).ok());
  // All four are offered, so those that stay do so because of their versions and not because they
  // were left out.
  const std::vector<Uuid> all = {id(kFirst), id(kSecond), id(kThird), id(kFourth)};
  ASSERT_TRUE(store().delete_if_confirmed(all).ok());
  // Only what the confirmed row has reached goes; the unsent one stays.
  std::vector<Uuid> left;
  for (const PendingCommand& command : read_all()) left.push_back(command.id);
  EXPECT_EQ(left, (std::vector<Uuid>{id(kThird), id(kFourth)}));

  // The order differs from the queue's, and the first command is already gone; an id without a row
  // in the middle must not keep the third from being deleted.
  const std::vector<Uuid> dropped = {id(kFourth), id(kFirst), id(kThird)};
  ASSERT_TRUE(store().delete_pending(dropped).ok());
  EXPECT_TRUE(read_all().empty());
}

TEST_F(StorePending, QueuingAnIdTwiceFailsWithStorageAndKeepsTheFirst) {
  ASSERT_TRUE(store().insert_pending(retitle(kFirst, "first")).ok());
  // Same id but another title, so the final check can tell which of the two was kept.
  auto again = store().insert_pending(retitle(kFirst, "second"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().kind(), model::Error::Kind::Storage);
  EXPECT_EQ(again.error().message().rfind("storage failed: ", 0), 0u) << again.error().message();
  EXPECT_EQ(read_all(), std::vector<PendingCommand>{retitle(kFirst, "first")});
}

struct LenientCase {
  const char* why;
  // One parenthesised SQL row in the column order given at plant().
  const char* values;
  PendingCommand expected;
};

// gtest finds this by argument-dependent lookup and prints the reason in place of the struct's raw
// contents.
void PrintTo(const LenientCase& c, std::ostream* os) { *os << c.why; }

class StorePendingLenient : public StorePending,
                            public ::testing::WithParamInterface<LenientCase> {};

TEST_P(StorePendingLenient, ReadsOddValuesWithoutFailing) {
  plant(GetParam().values);
  // The planted row must come back as exactly one command; an odd row is neither dropped nor
  // allowed to fail the read.
  EXPECT_EQ(read_all(), std::vector<PendingCommand>{GetParam().expected});
}

// In the first case the target id has upper-case digits and no hyphens, yet it reads as kItem. The
// preferences case holds a blob as its id, which does no harm because the reader returns before
// that column. In the last case 10:30 at +02:00 becomes 08:30 UTC.
INSTANTIATE_TEST_SUITE_P(
    Reads, StorePendingLenient,
    ::testing::Values(
        LenientCase{"unknown target kind is an item",
                    "('00000000-0000-4000-8000-000000000001', 'folder', '5D2F0A3E9B1C4C2D8E3F0A1B2C3D4E5F', "
                    "'{\"type\":\"removeItem\"}', NULL, '2025-03-01T08:30:00Z')",
                    PendingCommand{id(kFirst), CommandTarget::item(id(kItem)), model::RemoveItem{},
                                   std::nullopt, at("2025-03-01T08:30:00Z")}},
        LenientCase{"ids that are not UUIDs are nil",
                    "('one', 'context', 'two', '{\"type\":\"removeContext\"}', 7, NULL)",
                    PendingCommand{Uuid::nil(), CommandTarget::context(Uuid::nil()), model::RemoveContext{},
                                   7, std::nullopt}},
        LenientCase{"the preferences' id is not read",
                    "('00000000-0000-4000-8000-000000000001', 'preferences', X'00', "
                    "'{\"type\":\"clearContextSwitch\"}', NULL, NULL)",
                    PendingCommand{id(kFirst), CommandTarget::preferences(), model::ClearContextSwitch{},
                                   std::nullopt, std::nullopt}},
        LenientCase{"an unreadable time is none",
                    "('00000000-0000-4000-8000-000000000001', 'item', "
                    "'5d2f0a3e-9b1c-4c2d-8e3f-0a1b2c3d4e5f', '{\"type\":\"removeItem\"}', NULL, 'soon')",
                    PendingCommand{id(kFirst), CommandTarget::item(id(kItem)), model::RemoveItem{},
                                   std::nullopt, std::nullopt}},
        LenientCase{"a time with an offset reads in UTC",
                    "('00000000-0000-4000-8000-000000000001', 'item', "
                    "'5d2f0a3e-9b1c-4c2d-8e3f-0a1b2c3d4e5f', '{\"type\":\"removeItem\"}', NULL, "
                    "'2025-03-01T10:30:00+02:00')",
                    PendingCommand{id(kFirst), CommandTarget::item(id(kItem)), model::RemoveItem{},
                                   std::nullopt, at("2025-03-01T08:30:00Z")}}),
    [](const auto& info) { return testing::case_name(info.param.why); });

struct StrictCase {
  const char* why;
  const char* values;
  model::Error::Kind kind;
  // Only the start is compared, so the detail behind it may vary.
  const char* message_start;
};

void PrintTo(const StrictCase& c, std::ostream* os) { *os << c.why; }

class StorePendingStrict : public StorePending, public ::testing::WithParamInterface<StrictCase> {};

// A good row first: a bad one anywhere fails the whole read.
TEST_P(StorePendingStrict, FailsTheWholeRead) {
  ASSERT_TRUE(store().insert_pending(retitle(kFirst)).ok());
  // The planted rows carry the second id, so they do not collide with the good row's id and the
  // insert itself succeeds.
  plant(GetParam().values);
  auto read = store().pending_commands();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), GetParam().kind) << read.error().message();
  EXPECT_EQ(read.error().message().rfind(GetParam().message_start, 0), 0u) << read.error().message();
}

// Corrupt is for a change that was read as text but does not decode; Storage is for a value of the
// wrong SQL type, such as a blob in place of text or text in place of an integer. The target id t
// is not a UUID, but that reads as nil, so it is not what fails these rows.
INSTANTIATE_TEST_SUITE_P(
    Reads, StorePendingStrict,
    ::testing::Values(
        StrictCase{"a tag that names no change",
                   "('00000000-0000-4000-8000-000000000002', 'item', 't', '{\"type\":\"flyAway\"}', NULL, NULL)",
                   model::Error::Kind::Corrupt, "stored data is unreadable: unknown variant"},
        StrictCase{"a change that is not JSON",
                   "('00000000-0000-4000-8000-000000000002', 'item', 't', '{\"type\":', NULL, NULL)",
                   model::Error::Kind::Corrupt, "stored data is unreadable: "},
        StrictCase{"a change that is a blob",
                   "('00000000-0000-4000-8000-000000000002', 'item', 't', X'7B7D', NULL, NULL)",
                   model::Error::Kind::Storage, "storage failed: "},
        StrictCase{"an applied version that is text",
                   "('00000000-0000-4000-8000-000000000002', 'item', 't', '{\"type\":\"removeItem\"}', "
                   "'seven', NULL)",
                   model::Error::Kind::Storage, "storage failed: "},
        StrictCase{"a queue time that is a blob",
                   "('00000000-0000-4000-8000-000000000002', 'item', 't', '{\"type\":\"removeItem\"}', NULL, "
                   "X'00')",
                   model::Error::Kind::Storage, "storage failed: "}),
    [](const auto& info) { return testing::case_name(info.param.why); });

}  // namespace
}  // namespace tovlane::store
