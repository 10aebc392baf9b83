// The local side of a sync on scratch databases: version guards, text cuts,
// push outcomes, the drop rule, the cursor, batches and whole-or-nothing
// transactions.
#include "core/sync/local_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/list/testing/facade_fixture.h"

namespace tovlane::sync {
namespace {

// The number fills the last twelve digits, so id_of(100) ends in 000000000100, the part that
// pending_states shows. The buffer holds the 36 characters of a UUID and the terminator. The
// parsed value is taken unchecked, so `n` must not be negative: a minus sign would make the text
// no UUID.
Uuid id_of(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
  return *Uuid::parse(text);
}

const Uuid kItem = id_of(1);
const Uuid kContext = id_of(2);

// The status stays at its default, which write_item stores as "open". A test that wants a
// completion time kept must also set the status to Completed.
PulledItem pulled_item(std::int64_t version, std::string title = "Pulled") {
  PulledItem item;
  item.id = kItem;
  item.title = std::move(title);
  item.rank = "m";
  item.version = version;
  return item;
}

PulledContext pulled_context(std::int64_t version) {
  return PulledContext{kContext, "c", "blue", {}, 30, false, version, 0};
}

PulledPreferences pulled_preferences(std::int64_t version) {
  return PulledPreferences{"Home", "orange", std::nullopt, 10, true, std::nullopt, version, 0};
}

// Pages share cursor 10 unless a test gives another. Applying several in a row is fine, since
// raise_cursor keeps the larger of the stored and the new value.
PullPage page_of(std::vector<PulledItem> items, std::int64_t cursor = 10) {
  PullPage page;
  page.items = std::move(items);
  page.cursor = cursor;
  return page;
}

// `times` counts pieces, not bytes: 199 times "é" is 398 bytes of UTF-8 but 199 UTF-16 units, the
// measure the limits use.
std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Drives the sync functions against the fixture's own store and reads the outcome back with SQL or
// the store's readers. A failed ASSERT in a helper ends only that helper; the test goes on unless
// the call is wrapped in ASSERT_NO_FATAL_FAILURE.
class LocalStateTest : public testing::FacadeTest {
 protected:
  void apply(const PullPage& page) {
    auto applied = apply_pull(list(), page);
    ASSERT_TRUE(applied.ok()) << applied.error();
  }
  // Takes the overload without a batch, so no answered id has a known target or seq. Every usable
  // answer then becomes a candidate, and the database alone decides whether its command is
  // dropped.
  void apply(const std::vector<PushResult>& results) {
    auto applied = apply_push_results(list(), results);
    ASSERT_TRUE(applied.ok()) << applied.error();
  }
  // One column of a query's first row as text ("NULL" for NULL, "" for no row).
  std::string value(const std::string& sql) {
    auto statement = store().prepare(sql);
    // A statement that does not prepare gives "" as well, so a misspelt column looks the same as a
    // missing row.
    if (!statement || !statement->step().value()) return "";
    auto text = statement->optional_text(0);
    // A column that cannot be read as text is read as an integer, which is how the version of the
    // preferences comes back as "4".
    if (!text) return std::to_string(statement->int64(0).value());
    return text->value_or("NULL");
  }
  std::string item_column(const std::string& column) {
    return value("SELECT " + column + " FROM confirmed_items WHERE id = '" + kItem.to_string() +
                 "'");
  }
  // Queues one retitle of `target` with the id `id`.
  void queue_on(const Uuid& id, const model::CommandTarget& target) {
    // The edit is a retitle even when the target is a context or the preferences. That is enough
    // here, because maybe_caught_up weighs only the target and the version.
    ASSERT_TRUE(store().insert_pending({id, target, model::RetitleItem{"t"}, std::nullopt, clock_->now()}).ok());
  }
  // Queues `count` retitles of kItem with ids from `first`, as the facade records them.
  void queue(int first, int count) {
    for (int n = first; n < first + count; ++n) {
      model::PendingCommand command{id_of(n), model::CommandTarget::item(kItem),
                                    model::RetitleItem{"t" + std::to_string(n)}, std::nullopt,
                                    clock_->now()};
      ASSERT_TRUE(store().insert_pending(command).ok());
    }
  }
  // One entry for each queued command, in queue order: the last twelve digits of its id, then its
  // applied version or "-". The first 24 characters of the id, up to and including the fourth
  // hyphen, are cut off, giving for example "000000000100@3".
  std::vector<std::string> pending_states() {
    std::vector<std::string> states;
    for (const auto& command : pending()) {
      states.push_back(command.id.to_string().substr(24) + "@" +
                       (command.applied_version ? std::to_string(*command.applied_version) : "-"));
    }
    return states;
  }
  std::int64_t stored_cursor() { return cursor(list()).value(); }
};

// Covers both arms of the WHERE in write_item's upsert: a higher version, or an equal version that
// brings a completion time to a row without one.
TEST_F(LocalStateTest, AnItemIsReplacedOnlyByANewerVersionOrAMissingCompletionTime) {
  const Timestamp done_at = Timestamp::from_unix(1741006800, 500'000'000);
  struct Case {
    const char* why;
    std::int64_t version;
    bool completed;
    bool replaces;
  } cases[] = {
      {"an older version", 4, false, false},
      {"the same version", 5, false, false},
      {"the same version bringing a completion time", 5, true, true},
      {"a newer version", 6, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case needs a fresh row. The third one leaves version 5 with a completion time, and the
    // upsert would refuse to put the "Stored" row over it.
    exec("DELETE FROM confirmed_items");
    PulledItem stored = pulled_item(5, "Stored");
    stored.status = model::Status::Completed;
    apply(page_of({stored}));
    // Completed but without a time is the one state in which an equal version may still replace
    // the row.
    ASSERT_EQ(item_column("completed_at"), "NULL");

    PulledItem incoming = pulled_item(c.version, "Incoming");
    incoming.status = model::Status::Completed;
    if (c.completed) incoming.completed_at = done_at;
    apply(page_of({incoming}));
    // The whole row is replaced, not just the missing time, so the title changes in the third case
    // too.
    EXPECT_EQ(item_column("title"), c.replaces ? "Incoming" : "Stored");
    if (c.completed) EXPECT_EQ(item_column("completed_at"), "2025-03-03T13:00:00.500+00:00");
  }
}

// write_item discards the completion time because the status is open, but keeps the snooze time,
// which does not depend on the status. Stored times end in a numeric offset, "+00:00", not in "Z".
TEST_F(LocalStateTest, AnOpenItemIsStoredWithoutCompletionTime) {
  PulledItem item = pulled_item(1);
  item.completed_at = Timestamp::from_unix(1741006800);
  item.snoozed_until = Timestamp::from_unix(1741006800);
  apply(page_of({item}));
  EXPECT_EQ(item_column("status"), "open");
  EXPECT_EQ(item_column("completed_at"), "NULL");
  EXPECT_EQ(item_column("snoozed_until"), "2025-03-03T13:00:00+00:00");
  EXPECT_EQ(item_column("context_id"), "NULL");
}

// In the second case the title is 199 + 2 = 201 units. A cut at 200 would fall inside the last
// character, so all of it goes and 199 units remain.
TEST_F(LocalStateTest, PulledTextsAreCutToTheLocalLimitsWithoutSplittingACharacter) {
  const std::string astral = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
  struct Case {
    const char* why;
    std::string title;
    std::string note;
    std::string expected_title;
    std::string expected_note;
  } cases[] = {
      {"201 characters", repeat("a", 201), repeat("n", 2000), repeat("a", 200), repeat("n", 2000)},
      {"199 and an astral one", repeat("é", 199) + astral, repeat("n", 2001), repeat("é", 199),
       repeat("n", 2000)},
      {"within the limits", repeat("a", 199) + "b", "", repeat("a", 199) + "b", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    exec("DELETE FROM confirmed_items");
    PulledItem item = pulled_item(1, c.title);
    // A description that is present but empty must stay "" and not turn into NULL.
    item.description = "";
    item.notes = {model::Note{id_of(50), c.note, Timestamp::from_unix(0)}};
    apply(page_of({item}));
    EXPECT_EQ(item_column("title"), c.expected_title);
    EXPECT_EQ(item_column("description"), "");
    auto items = store().confirmed_items().value();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].notes.at(0).text, c.expected_note);
  }
}

// The actions arrive with rank "b" before "a" and are sorted before they are serialised, so the
// reader gets them in rank order. The 201-character text is cut to 200.
TEST_F(LocalStateTest, ActionsAreCutAndPutInRankOrder) {
  PulledItem item = pulled_item(1);
  item.actions = {model::Action{id_of(61), repeat("x", 201), "b", false},
                  model::Action{id_of(60), "first", "a", true}};
  apply(page_of({item}));
  auto items = store().confirmed_items().value();
  ASSERT_EQ(items.at(0).actions.size(), 2u);
  EXPECT_EQ(items[0].actions[0].text, "first");
  EXPECT_EQ(items[0].actions[1].text, repeat("x", 200));
}

TEST_F(LocalStateTest, ContextsAndPreferencesNeedANewerVersion) {
  PullPage page = page_of({});
  page.contexts = {PulledContext{kContext, repeat("c", 41), "blue", {}, 30, false, 3, 0}};
  page.preferences = PulledPreferences{"Home", "orange", std::nullopt, 10, true, std::nullopt, 3, 0};
  apply(page);
  EXPECT_EQ(value("SELECT name FROM confirmed_contexts"), repeat("c", 40));

  // The version is still 3, so neither change may reach the tables. Unlike items, these two have
  // no exception for an equal version.
  page.contexts[0].name = "same";
  page.preferences->nudge_minutes = 99;
  apply(page);
  EXPECT_EQ(value("SELECT name FROM confirmed_contexts"), repeat("c", 40));
  EXPECT_EQ(store().confirmed_preferences().value().nudge_minutes, 10u);

  // The page still carries the name and the nudge minutes refused above; only the higher version
  // lets them in.
  page.contexts[0].version = 4;
  page.preferences->version = 4;
  apply(page);
  EXPECT_EQ(value("SELECT name FROM confirmed_contexts"), "same");
  EXPECT_EQ(store().confirmed_preferences().value().nudge_minutes, 99u);
  EXPECT_EQ(value("SELECT version FROM confirmed_preferences"), "4");
}

// With no stored cursor the reading is 0. A page without records still moves the cursor, because
// raise_cursor runs before apply_pull returns early; 5 after 12 leaves 12.
TEST_F(LocalStateTest, TheCursorStartsAtZeroAndNeverMovesBack) {
  EXPECT_EQ(stored_cursor(), 0);
  apply(page_of({}, 12));
  EXPECT_EQ(stored_cursor(), 12);
  apply(page_of({}, 5));
  EXPECT_EQ(stored_cursor(), 12);
}

// Command 100 is marked with version 3 and stays, as its item has no confirmed row. 101 has no
// version, 102 a negative one and 103 is rejected, so all three are dropped. 999 is not queued and
// changes nothing, and 104, which got no answer, stays unsent.
TEST_F(LocalStateTest, PushOutcomes) {
  queue(100, 5);
  apply(std::vector<PushResult>{
      {id_of(100), Outcome::Applied, 3, std::nullopt},
      {id_of(101), Outcome::Applied, std::nullopt, std::nullopt},
      {id_of(102), Outcome::Applied, -1, std::nullopt},
      {id_of(103), Outcome::Rejected, std::nullopt, std::string("gone")},
      {id_of(999), Outcome::Applied, 8, std::nullopt},
  });
  EXPECT_EQ(pending_states(), (std::vector<std::string>{"000000000100@3", "000000000104@-"}));
}

TEST_F(LocalStateTest, AnAppliedCommandIsDroppedOnceItsRecordCatchesUp) {
  queue(100, 1);
  apply(std::vector<PushResult>{{id_of(100), Outcome::Applied, 7, std::nullopt}});
  EXPECT_EQ(pending_count(), 1u) << "no confirmed row yet";
  apply(page_of({pulled_item(6)}));
  EXPECT_EQ(pending_count(), 1u) << "the record is older";
  apply(page_of({pulled_item(7)}));
  EXPECT_EQ(pending_count(), 0u);

  // Applied at a version the record has already reached: dropped at once.
  queue(101, 1);
  // The confirmed row is already at 7, so the push itself drops the command in its own
  // transaction, without waiting for another pull.
  apply(std::vector<PushResult>{{id_of(101), Outcome::Applied, 7, std::nullopt}});
  EXPECT_EQ(pending_count(), 0u);
}

TEST_F(LocalStateTest, EachKindOfPulledRecordCatchesUpTheCommandsOnItsTarget) {
  struct Case {
    const char* name;
    model::CommandTarget target;
    std::function<void(PullPage&)> carry;  // puts the target's row at version 7 on the page
  };
  const Case cases[] = {
      {"item", model::CommandTarget::item(kItem), [](PullPage& page) { page.items = {pulled_item(7)}; }},
      {"context", model::CommandTarget::context(kContext),
       [](PullPage& page) { page.contexts = {pulled_context(7)}; }},
      {"preferences", model::CommandTarget::preferences(),
       [](PullPage& page) { page.preferences = pulled_preferences(7); }},
  };
  int next_id = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Uuid id = id_of(next_id++);
    ASSERT_NO_FATAL_FAILURE(queue_on(id, c.target));
    apply(std::vector<PushResult>{{id, Outcome::Applied, 7, std::nullopt}});
    // A page without records skips the drop. The command has to stay here anyway, since its target
    // has no confirmed row yet.
    apply(page_of({}));
    EXPECT_EQ(pending_count(), 1u) << "a page without records";
    PullPage page = page_of({});
    c.carry(page);
    apply(page);
    EXPECT_EQ(pending_count(), 0u);
  }
}

// Pushes given the batch they answer look up only commands whose confirmed
// row has caught up: each case must still end as the row says.
TEST_F(LocalStateTest, AnAnswerGivenItsBatchDropsExactlyTheCaughtUpCommands) {
  // Brings all three confirmed rows to version 7, against which the versions in the cases are
  // compared.
  apply(page_of({pulled_item(7)}));
  PullPage page = page_of({});
  page.contexts = {pulled_context(7)};
  page.preferences = pulled_preferences(7);
  apply(page);
  const Uuid kUnconfirmed = id_of(3);

  struct Case {
    const char* name;
    model::CommandTarget target;
    std::int64_t version;
    bool in_batch;
    bool dropped;
  };
  const Case cases[] = {
      {"item reached", model::CommandTarget::item(kItem), 7, true, true},
      {"item older", model::CommandTarget::item(kItem), 8, true, false},
      {"context reached", model::CommandTarget::context(kContext), 6, true, true},
      {"context older", model::CommandTarget::context(kContext), 9, true, false},
      {"preferences reached", model::CommandTarget::preferences(), 7, true, true},
      {"preferences older", model::CommandTarget::preferences(), 8, true, false},
      {"no confirmed row", model::CommandTarget::item(kUnconfirmed), 1, true, false},
      {"outside the batch, reached", model::CommandTarget::item(kItem), 7, false, true},
      {"outside the batch, older", model::CommandTarget::item(kItem), 8, false, false},
  };
  int next_id = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Uuid id = id_of(next_id++);
    ASSERT_NO_FATAL_FAILURE(queue_on(id, c.target));
    // With the batch, maybe_caught_up compares the target's confirmed version first. With an empty
    // one the id is unknown to it and goes straight to the database check, which must come to the
    // same result.
    const PushBatch sent = c.in_batch ? push_batch(list(), 100).value() : PushBatch{};
    ASSERT_EQ(sent.commands.size(), c.in_batch ? 1u : 0u);
    ASSERT_TRUE(apply_push_results(list(), sent, {{id, Outcome::Applied, c.version, std::nullopt}}).ok());
    const bool queued = !pending().empty() && pending().back().id == id;
    EXPECT_EQ(!queued, c.dropped);
    // A command left queued would turn up in the next case's batch, which has to hold exactly one.
    if (queued) ASSERT_TRUE(store().delete_pending(id).ok());
  }
}

TEST_F(LocalStateTest, ABatchIsTheFirstUnsentCommandsInOrder) {
  queue(100, 150);
  auto batch = commands_to_push(list(), 100).value();
  ASSERT_EQ(batch.size(), 100u);
  EXPECT_EQ(batch.front().id, id_of(100));
  EXPECT_EQ(batch.back().id, id_of(199));

  // Both stay in the queue at version 50 because their item has no confirmed row, yet they no
  // longer count as unsent. The next batch therefore runs from 102 to 201.
  apply(std::vector<PushResult>{{id_of(100), Outcome::Applied, 50, std::nullopt},
                                {id_of(101), Outcome::Applied, 50, std::nullopt}});
  batch = commands_to_push(list(), 100).value();
  ASSERT_EQ(batch.size(), 100u);
  EXPECT_EQ(batch.front().id, id_of(102));
  EXPECT_EQ(batch.back().id, id_of(201));
}

TEST_F(LocalStateTest, AFailingStatementLeavesEverythingAsItWas) {
  apply(page_of({pulled_item(1, "Before")}, 3));
  queue(100, 2);
  // apply_pull writes items before contexts, so the item's new title is already written when this
  // trigger aborts the page. Only the rollback can bring "Before" back.
  exec("CREATE TRIGGER refuse BEFORE INSERT ON confirmed_contexts "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  PullPage page = page_of({pulled_item(2, "After")}, 9);
  page.contexts = {PulledContext{kContext, "c", "blue", {}, std::nullopt, false, 1, 0}};
  EXPECT_FALSE(apply_pull(list(), page).ok());
  EXPECT_EQ(item_column("title"), "Before");
  EXPECT_EQ(stored_cursor(), 3);

  exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON pending_commands "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  // The rejection's delete runs first; the update after it fails.
  EXPECT_FALSE(apply_push_results(list(), {{id_of(101), Outcome::Rejected, std::nullopt,
                                            std::nullopt},
                                           {id_of(100), Outcome::Applied, 5, std::nullopt}})
                   .ok());
  // The rejected command is still queued and the applied one has no version: both changes belong
  // to one transaction, and the refused update undoes it whole.
  EXPECT_EQ(pending_states(), (std::vector<std::string>{"000000000100@-", "000000000101@-"}));
}

}  // namespace
}  // namespace tovlane::sync
