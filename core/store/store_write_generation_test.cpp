/*
 * Checks the value by which a reader can tell that a list it keeps is out of date. The write
 * generation has two parts: one moves with writes through this store, the other with commits of
 * other connections, so comparing the whole pair notices both. Each test takes it before and after
 * an action and compares the two.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/model/pending_command.h"
#include "core/store/testing/confirmed_rows.h"
#include "core/store/testing/store_fixture.h"

namespace tovlane::store {
namespace {

// The queued command and the confirmed item share this id, so that the item's version can be
// compared with the version applied for the command.
const Uuid kItem = *Uuid::parse("00000000-0000-4000-8000-00000000000a");
const Uuid kCommand = *Uuid::parse("00000000-0000-4000-8000-0000000000c1");

model::PendingCommand retitle_command() {
  model::PendingCommand command;
  command.id = kCommand;
  command.target = model::CommandTarget::item(kItem);
  command.change = model::RetitleItem{"Renamed"};
  return command;
}

model::Item confirmed_item() {
  model::Item item;
  item.id = kItem;
  item.title = "Confirmed";
  item.rank = "V";
  item.version = 1;
  return item;
}

class StoreWriteGeneration : public testing::StoreFixture {
 protected:
  WriteGeneration generation() {
    auto read = store().write_generation();
    EXPECT_TRUE(read.ok()) << read.error().message();
    // The failure is already recorded above; the placeholder only avoids dereferencing a failed
    // read.
    return read.ok() ? *read : WriteGeneration{-1, -1};
  }
};

struct Write {
  const char* what;
  std::function<Expected<Unit, model::Error>(Store&)> write;
};

// Each write a reader keeping the list could miss: the queue, the rows the
// sync client writes, pins and this computer's settings.
TEST_F(StoreWriteGeneration, EveryWriteMovesItAndReadsDoNot) {
  // The entries run in order on one store and build on each other. The third drops the command
  // queued by the first, which frees kCommand to be queued again in the fifth.
  const Write writes[] = {
      {"queue a command", [](Store& s) { return s.insert_pending(retitle_command()); }},
      {"record an applied version", [](Store& s) { return s.set_applied_version(kCommand, 3); }},
      {"drop a queued command", [](Store& s) { return s.delete_pending(kCommand); }},
      {"write a confirmed item", [](Store& s) { return testing::insert_confirmed_item(s, confirmed_item()); }},
      {"queue a command the confirmed item has caught up with", [](Store& s) -> Expected<Unit, model::Error> {
         TOVLANE_TRY(s.insert_pending(retitle_command()));
         // Version 1 is the version of the item written by the entry before, so the item has
         // caught up and the next entry has a command to drop. The 3 used earlier would still be
         // ahead of it.
         return s.set_applied_version(kCommand, 1);
       }},
      {"drop confirmed commands", [](Store& s) { return s.delete_confirmed_commands(); }},
      {"pin", [](Store& s) { return s.set_pinned(kItem, true); }},
      {"unpin", [](Store& s) { return s.set_pinned(kItem, false); }},
      {"new-item setting", [](Store& s) { return s.set_new_items({model::Placement::Top, true}); }},
      {"usage setting", [](Store& s) { return s.set_usage(model::Usage{}); }},
      {"list account", [](Store& s) { return s.set_list_account(std::nullopt); }},
      {"cursor, by a raw statement", [](Store& s) -> Expected<Unit, model::Error> {
         auto statement = s.prepare("INSERT INTO sync_state (key, value) VALUES ('cursor', 4)");
         TOVLANE_TRY(statement);
         return statement->run();
       }},
      {"delete the cursor", [](Store& s) { return s.delete_cursor(); }},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.what);
    const WriteGeneration before = generation();
    ASSERT_TRUE(write.write(store()).ok());
    const WriteGeneration after = generation();
    EXPECT_NE(after, before);
    // Our own commits are not another connection's.
    EXPECT_EQ(after.data_version, before.data_version);

    // Each read has to succeed as well, since a read that failed early would prove nothing about
    // leaving the generation alone.
    ASSERT_TRUE(store().pending_commands().ok());
    ASSERT_TRUE(store().confirmed_items().ok());
    ASSERT_TRUE(store().pinned_items().ok());
    ASSERT_TRUE(store().new_items().ok());
    EXPECT_EQ(generation(), after);
  }
}

TEST_F(StoreWriteGeneration, ARolledBackTransactionStillMovesIt) {
  const WriteGeneration before = generation();
  auto result = store().in_transaction([](Store& s) -> Expected<Unit, model::Error> {
    TOVLANE_TRY(s.insert_pending(retitle_command()));
    return fail(model::Error::storage("stop"));
  });
  ASSERT_FALSE(result.ok());
  // The rows are as they were, but the generation is not wound back with them: a change means that
  // something may differ, not that it does.
  EXPECT_NE(generation(), before);
}

TEST_F(StoreWriteGeneration, ACommitOfAnotherConnectionMovesIt) {
  const WriteGeneration before = generation();
  // Goes through a connection of its own, which commits the row without the store taking part.
  exec("INSERT INTO pinned_items (item_id) VALUES ('" + kItem.to_string() + "')");
  const WriteGeneration after = generation();
  // The store's own count cannot know of this write; only data_version, which SQLite changes when
  // another connection commits, gives it away.
  EXPECT_EQ(after.writes, before.writes);
  EXPECT_NE(after.data_version, before.data_version);
}

}  // namespace
}  // namespace tovlane::store
