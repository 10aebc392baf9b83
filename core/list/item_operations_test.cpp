/*
 * Drives the item edits of the facade against a real store and checks three things after each: the
 * visible item, the pins and the number of pending commands. Confirmed rows go straight into the
 * store, while edits go through the facade and each queue at most one command, so a count tells
 * whether anything was recorded. Pins are not commands and never add to that count. Dropping the
 * pin table makes the second half of a transaction fail, which shows that the first half is rolled
 * back with it. The time comes from a clock that the tests set by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/list/testing/facade_fixture.h"

namespace tovlane {
namespace {

using model::Error;
using testing::FacadeTest;

// A well-formed id that no test gives to an item or context. It is dereferenced without a check
// during static initialisation, so the text has to parse.
const Uuid kUnknown = *Uuid::parse("00000000-0000-4000-8000-00000000abcd");

// The helpers go through the facade, so every add made with them leaves one pending command that
// later counts include. Rows from confirmed_item leave none.
class ItemOperationsTest : public FacadeTest {
 protected:
  Uuid add(const std::string& title, bool at_bottom = true,
           std::optional<Uuid> context = std::nullopt) {
    // A helper that returns a value cannot use ASSERT, so a failure is recorded here and the test
    // goes on with a default Uuid.
    auto id = list().add(title, std::nullopt, at_bottom, context);
    EXPECT_TRUE(id.ok()) << id.error();
    return id.ok() ? *id : Uuid();
  }
  model::Item item(const Uuid& id) {
    auto found = list().existing(id);
    EXPECT_TRUE(found.ok()) << found.error();
    return found.ok() ? *found : model::Item();
  }
  Uuid create_context(const std::string& name) {
    auto id = list().create_context(name);
    EXPECT_TRUE(id.ok()) << id.error();
    return id.ok() ? *id : Uuid();
  }
};

// The id returned by add is the target of the queued command, and the item is visible before any
// server has confirmed it, hence the unconfirmed version.
TEST_F(ItemOperationsTest, AddQueuesOneAddItemSeenAtOnce) {
  auto id = list().add("  Buy milk ", std::string("  two litres "), true, std::nullopt);
  ASSERT_TRUE(id.ok()) << id.error();
  ASSERT_EQ(pending_count(), 1u);
  const model::PendingCommand command = last_pending();
  EXPECT_EQ(command.target, model::CommandTarget::item(*id));
  EXPECT_EQ(command.queued_at, clock_->now());
  // get_if gives null when the command holds another kind of change, so the check has to come
  // before the fields are read.
  const auto* change = std::get_if<model::AddItem>(&command.change);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->title, "Buy milk");
  EXPECT_EQ(change->description, "  two litres ");  // kept as entered
  EXPECT_EQ(change->context_id, std::nullopt);

  const model::Item added = item(*id);
  EXPECT_EQ(added.title, "Buy milk");
  EXPECT_EQ(added.status, model::Status::Open);
  EXPECT_EQ(added.version, model::kUnconfirmedVersion);
}

// Round one adds at the bottom of the empty default context, round two on top of the empty Work
// context. By then the default context holds an item, so round two also shows that only ranks of
// the target context count. With no rank on either side, both placements ask for a rank without
// bounds.
TEST_F(ItemOperationsTest, AddToEmptyContextStartsWithV) {
  const Uuid context = create_context("Work");
  for (bool at_bottom : {true, false}) {
    const Uuid first = add("first", at_bottom, at_bottom ? std::nullopt : std::optional(context));
    EXPECT_EQ(item(first).rank.front(), 'V');
  }
}

// The snoozed M is the lowest rank and the awake T the highest. A rank between M and T would also
// look like the top to the user, so the test compares with M, not with T.
TEST_F(ItemOperationsTest, AddOnTopGoesBeforeASnoozedFirstItem) {
  model::Item snoozed = confirmed_item("snoozed", "M");
  snoozed.snoozed_until = Timestamp::from_unix(testing::kStartSeconds + 3600);
  insert_confirmed_item(snoozed);
  insert_confirmed_item(confirmed_item("awake", "T"));

  const Uuid top = add("top", /*at_bottom=*/false);
  EXPECT_LT(item(top).rank, "M");
  // The highest open rank is still T, because the item added on top went below M.
  const Uuid bottom = add("bottom", /*at_bottom=*/true);
  EXPECT_GT(item(bottom).rank, "T");
}

// The setting is read anew at each add_new, so changing it between the two calls is enough. The
// second item has to pass M, which is still the highest rank after the first went below it.
TEST_F(ItemOperationsTest, AddNewFollowsThePlacementSettingAndPins) {
  insert_confirmed_item(confirmed_item("existing", "M"));
  ASSERT_TRUE(store().set_new_items({model::Placement::Top, true}).ok());
  auto top = list().add_new("on top", std::nullopt, std::nullopt);
  ASSERT_TRUE(top.ok()) << top.error();
  EXPECT_LT(item(*top).rank, "M");
  EXPECT_TRUE(is_pinned(*top));

  ASSERT_TRUE(store().set_new_items({model::Placement::Bottom, false}).ok());
  auto bottom = list().add_new("at the bottom", std::nullopt, std::nullopt);
  ASSERT_TRUE(bottom.ok()) << bottom.error();
  EXPECT_GT(item(*bottom).rank, "M");
  EXPECT_FALSE(is_pinned(*bottom));
}

// The change and its pin are one transaction: a failed pin leaves no item.
TEST_F(ItemOperationsTest, AddNewWhosePinFailsQueuesNothing) {
  ASSERT_TRUE(store().set_new_items({model::Placement::Bottom, true}).ok());
  // The setting is stored before the table goes. add_new then queues its item, fails on the pin
  // and rolls back, so the count of 0 proves the rollback and not an early refusal.
  exec("DROP TABLE pinned_items");
  auto id = list().add_new("lost", std::nullopt, std::nullopt);
  ASSERT_FALSE(id.ok());
  EXPECT_EQ(id.error().kind(), Error::Kind::Storage);
  EXPECT_EQ(pending_count(), 0u);
}

// Likewise the completion or removal and its unpin.
TEST_F(ItemOperationsTest, CompleteOrRemoveWhoseUnpinFailsQueuesNothing) {
  const Uuid id = add("task");
  exec("DROP TABLE pinned_items");
  // Both operations have the same signature, so one loop can call them through member pointers.
  // The failed completion leaves the item open, so remove starts from the same state and reaches
  // its own unpin. The one pending command is the add.
  for (auto operation : {&Tovlane::complete, &Tovlane::remove}) {
    auto done = (list().*operation)(id);
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().kind(), Error::Kind::Storage);
    EXPECT_EQ(pending_count(), 1u);
  }
}

TEST_F(ItemOperationsTest, CompleteUnpinsAndStampsTheQueuedTime) {
  const Uuid id = add("task");
  ASSERT_TRUE(list().pin(id).ok());
  // Without this step the add and the completion would carry the same time, and a completion
  // stamped with the time of the add would pass.
  clock_->advance_seconds(60);
  ASSERT_TRUE(list().complete(id).ok());
  EXPECT_FALSE(is_pinned(id));
  const model::Item completed = item(id);
  EXPECT_EQ(completed.status, model::Status::Completed);
  EXPECT_EQ(completed.completed_at, clock_->now());
  EXPECT_EQ(completed.completed_at, last_pending().queued_at);
}

// The second complete returns before its transaction, so it never reaches the unpin. The two
// pending commands are the add and the first completion; the pin queues nothing.
TEST_F(ItemOperationsTest, CompletingACompletedItemKeepsItsPin) {
  const Uuid id = add("task");
  ASSERT_TRUE(list().complete(id).ok());
  ASSERT_TRUE(list().pin(id).ok());  // completed items may be pinned
  ASSERT_TRUE(list().complete(id).ok());
  EXPECT_TRUE(is_pinned(id));
  EXPECT_EQ(pending_count(), 2u);
}

TEST_F(ItemOperationsTest, PendingCompletionKeepsTheConfirmedCompletionTime) {
  model::Item done = confirmed_item("done", "M");
  done.status = model::Status::Completed;
  done.completed_at = Timestamp::from_unix(1700000000);
  insert_confirmed_item(done);
  // Queued directly, because complete returns early for a completed item and would never record
  // this command. Replaying it over the confirmed row must not replace the older completion time
  // with the time of queueing.
  ASSERT_TRUE(list().enqueue(model::CommandTarget::item(done.id), model::CompleteItem{}).ok());
  EXPECT_EQ(item(done.id).completed_at, Timestamp::from_unix(1700000000));
}

// A removed item no longer counts as existing, so a second remove and a pin both fail. unpin does
// not look the item up, so it succeeds for removed and unknown ids alike.
TEST_F(ItemOperationsTest, RemoveUnpinsAndASecondRemoveFails) {
  const Uuid id = add("task");
  ASSERT_TRUE(list().pin(id).ok());
  ASSERT_TRUE(list().remove(id).ok());
  EXPECT_FALSE(is_pinned(id));
  auto again = list().remove(id);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), "item " + id.to_string() + " does not exist");
  EXPECT_FALSE(list().pin(id).ok());
  EXPECT_TRUE(list().unpin(id).ok());
  EXPECT_TRUE(list().unpin(kUnknown).ok());
}

// Completion deletes the pin and keeps no trace of it, so reopen has nothing to restore.
TEST_F(ItemOperationsTest, ReopenDoesNotRestoreThePin) {
  const Uuid id = add("task");
  ASSERT_TRUE(list().pin(id).ok());
  ASSERT_TRUE(list().complete(id).ok());
  ASSERT_TRUE(list().reopen(id).ok());
  EXPECT_EQ(item(id).status, model::Status::Open);
  EXPECT_FALSE(is_pinned(id));
}

TEST_F(ItemOperationsTest, SnoozeAndNotesKeepWholeSeconds) {
  const Uuid id = add("task");
  // The 0.7 seconds are cut off, not rounded up: 3600.7 seconds after the start is stored as 3600.
  const Timestamp until = Timestamp::from_unix(testing::kStartSeconds + 3600, 700'000'000);
  ASSERT_TRUE(list().snooze(id, until).ok());
  EXPECT_EQ(item(id).snoozed_until, Timestamp::from_unix(testing::kStartSeconds + 3600));

  auto note = list().add_note(id, "  call back ", clock_->now());
  ASSERT_TRUE(note.ok()) << note.error();
  const model::Item with_note = item(id);
  ASSERT_EQ(with_note.notes.size(), 1u);
  EXPECT_EQ(with_note.notes[0].id, *note);
  EXPECT_EQ(with_note.notes[0].text, "call back");
  EXPECT_EQ(with_note.notes[0].added_at, Timestamp::from_unix(testing::kStartSeconds));

  ASSERT_TRUE(list().unsnooze(id).ok());
  EXPECT_EQ(item(id).snoozed_until, std::nullopt);
}

// The four commands are the add, the new title and two descriptions. A blank description becomes
// an absent one, which differs from "details" and so is recorded as a change.
TEST_F(ItemOperationsTest, RetitleAndDescribeQueueTheCleanTexts) {
  const Uuid id = add("task");
  ASSERT_TRUE(list().retitle(id, " new title ").ok());
  ASSERT_TRUE(list().describe(id, std::string("details")).ok());
  EXPECT_EQ(item(id).title, "new title");
  EXPECT_EQ(item(id).description, "details");
  ASSERT_TRUE(list().describe(id, std::string("   ")).ok());  // blank clears it
  EXPECT_EQ(item(id).description, std::nullopt);
  EXPECT_EQ(pending_count(), 4u);
}

// Each case leaves the queue exactly as it was.
TEST_F(ItemOperationsTest, NothingToChangeRecordsNothing) {
  // The setup leaves `open` with a description, `done` completed without one, and `snoozed` with a
  // stored time. Each case below asks for exactly the state its item already has.
  const Uuid open = add("same");
  ASSERT_TRUE(list().describe(open, std::string("text")).ok());
  const Uuid done = add("done");
  ASSERT_TRUE(list().complete(done).ok());
  // Stored as second 600. The case below snoozes to 600.2, which is cut to the same second, so
  // nothing changes.
  const Timestamp snooze_at = Timestamp::from_unix(testing::kStartSeconds + 600, 700'000'000);
  const Uuid snoozed = add("snoozed");
  ASSERT_TRUE(list().snooze(snoozed, snooze_at).ok());
  const Uuid context = create_context("Work");
  // Its context_id still names the removed context, but the item counts as being in the default
  // one. Moving it there is therefore no change, although the stored field differs from the
  // target.
  const Uuid orphan = add("orphan", true, context);
  ASSERT_TRUE(list().remove_context(context).ok());

  const std::vector<std::pair<const char*, std::function<Tovlane::Done()>>> cases = {
      {"retitle to \" same \"", [&] { return list().retitle(open, " same "); }},
      {"describe with the same text", [&] { return list().describe(open, std::string("text")); }},
      {"clear an absent description",
       [&] { return list().describe(done, std::optional<std::string>()); }},
      {"reopen an open item", [&] { return list().reopen(open); }},
      {"complete a completed item", [&] { return list().complete(done); }},
      {"snooze within the same second",
       [&] {
         return list().snooze(snoozed,
                              Timestamp::from_unix(testing::kStartSeconds + 600, 200'000'000));
       }},
      {"unsnooze an awake item", [&] { return list().unsnooze(open); }},
      {"move to the default context of an item whose context was removed",
       [&] { return list().move_to_context(orphan, std::nullopt); }},
      {"move to the context it is in",
       [&] { return list().move_to_context(open, std::nullopt); }},
  };
  for (const auto& [name, operation] : cases) {
    SCOPED_TRACE(name);
    // Taken for each case, since the setup has already queued commands. A case passes only if the
    // operation succeeds and adds none.
    const std::size_t before = pending_count();
    auto done_result = operation();
    EXPECT_TRUE(done_result.ok()) << done_result.error();
    EXPECT_EQ(pending_count(), before);
  }
}

// Several cases break more than one rule at once, and the expected message shows which check comes
// first. The first case has a blank title, a description that is too long and an unknown context,
// and gets the title error. The third has a good title and gets the description error before the
// context is looked up.
TEST_F(ItemOperationsTest, ErrorsCarryTheirTextsAndComeInOrder) {
  const Uuid id = add("task");
  const Uuid removed_context = create_context("Gone");
  ASSERT_TRUE(list().remove_context(removed_context).ok());
  // One character above the limit of 20000, as the title of 201 is one above 200.
  const std::string long_description(20001, 'x');
  const std::string not_found = "item " + kUnknown.to_string() + " does not exist";
  const std::string title_error = "an item needs a title of 1 to 200 characters";

  const std::vector<std::tuple<const char*, std::function<std::optional<Error>()>, std::string>>
      cases = {
          {"empty title with an unknown context",
           [&] { return list().add("  ", long_description, true, kUnknown).error(); },
           title_error},
          {"title of 201 characters",
           [&] { return list().add(std::string(201, 'a'), std::nullopt, true, {}).error(); },
           title_error},
          {"long description",
           [&] { return list().add("ok", long_description, true, kUnknown).error(); },
           "a description is at most 20000 characters"},
          {"removed context",
           [&] { return list().add("ok", std::nullopt, true, removed_context).error(); },
           "context " + removed_context.to_string() + " does not exist"},
          {"retitle: empty title with an unknown id",
           [&] { return list().retitle(kUnknown, "").error(); }, title_error},
          {"retitle an unknown id", [&] { return list().retitle(kUnknown, "x").error(); },
           not_found},
          {"describe an unknown id",
           [&] { return list().describe(kUnknown, std::string("x")).error(); }, not_found},
          {"complete an unknown id", [&] { return list().complete(kUnknown).error(); }, not_found},
          {"reopen an unknown id", [&] { return list().reopen(kUnknown).error(); }, not_found},
          {"snooze an unknown id",
           [&] { return list().snooze(kUnknown, clock_->now()).error(); }, not_found},
          {"unsnooze an unknown id", [&] { return list().unsnooze(kUnknown).error(); }, not_found},
          {"move an unknown id", [&] { return list().move_to(kUnknown, 0, clock_->now()).error(); },
           not_found},
          {"move an unknown id to a context",
           [&] { return list().move_to_context(kUnknown, removed_context).error(); }, not_found},
          {"move to a removed context",
           [&] { return list().move_to_context(id, removed_context).error(); },
           "context " + removed_context.to_string() + " does not exist"},
          {"blank note on an unknown id",
           [&] { return list().add_note(kUnknown, " ", clock_->now()).error(); },
           "a note needs 1 to 2000 characters"},
          {"note on an unknown id",
           [&] { return list().add_note(kUnknown, "n", clock_->now()).error(); }, not_found},
          {"pin an unknown id", [&] { return list().pin(kUnknown).error(); }, not_found},
      };
  for (const auto& [name, operation, message] : cases) {
    SCOPED_TRACE(name);
    // A refused operation must leave the queue alone, so the count is compared as well as the
    // message.
    const std::size_t before = pending_count();
    std::optional<Error> error = operation();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), message);
    EXPECT_EQ(pending_count(), before);
  }
}

TEST_F(ItemOperationsTest, AtMost5000ItemsCountingCompletedOnes) {
  exec("BEGIN");
  // Rows 0 to 4999 count towards the limit, and half of them are completed. Row 5000 is removed
  // and does not count. If completed rows were left out, the list would hold only 2500 and the
  // last add would pass.
  for (int i = 0; i < 5001; ++i) {
    model::Item row = confirmed_item("item", "M" + std::to_string(i));
    if (i % 2 == 0) row.status = model::Status::Completed;
    row.removed = i == 5000;  // a tombstone does not count
    insert_confirmed_item(row);
    // Rows 0 to 4998 make 4999 items, so one more still fits. The batch is committed first, so the
    // add does not run inside the open transaction.
    if (i == 4998) {
      exec("COMMIT");
      ASSERT_TRUE(list().add("the 5000th", std::nullopt, true, {}).ok());  // 4999 + 1
      // Drops the item just added, bringing the count back to 4999. Row 4999 then fills the list,
      // and the final check can expect an empty queue.
      exec("DELETE FROM pending_commands");
      exec("BEGIN");
    }
  }
  exec("COMMIT");
  auto refused = list().add("one too many", std::nullopt, true, {});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "the list has at most 5000 items, counting completed ones; remove some to add more");
  EXPECT_EQ(pending_count(), 0u);
}

// The confirmed row has 199 notes and the first add_note queues the 200th. The second call counts
// notes in the visible state, pending one included, so it meets the limit although the confirmed
// row is still below it.
TEST_F(ItemOperationsTest, AtMost200NotesPerItem) {
  model::Item row = confirmed_item("noted", "M");
  for (int i = 0; i < 199; ++i) {
    row.notes.push_back({Uuid::random(*random_), "note", Timestamp::from_unix(1700000000)});
  }
  insert_confirmed_item(row);
  ASSERT_TRUE(list().add_note(row.id, "the 200th", clock_->now()).ok());
  auto refused = list().add_note(row.id, "one too many", clock_->now());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "an item has at most 200 notes");
  EXPECT_EQ(pending_count(), 1u);
}

}  // namespace
}  // namespace tovlane
