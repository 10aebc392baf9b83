/*
 * Checks how the visible state is put together from confirmed rows and queued commands, and when a
 * kept copy must be given up. Tests plant rows or run raw SQL through the fixture, then read
 * through the facade; raw writes move the store's generation, so the next read builds from the
 * database. The last tests damage the tables to see which kind of error comes back.
 */
#include <gtest/gtest.h>

#include "core/list/testing/facade_fixture.h"

namespace tovlane {
namespace {

using testing::FacadeTest;

using VisibleTest = FacadeTest;

TEST_F(VisibleTest, ReplaysPendingCommandsInQueueOrderOverConfirmedRows) {
  model::Item row = confirmed_item("confirmed", "M");
  insert_confirmed_item(row);
  const auto item = model::CommandTarget::item(row.id);
  ASSERT_TRUE(list().enqueue(item, model::RetitleItem{"first"}).ok());
  ASSERT_TRUE(list().enqueue(item, model::RetitleItem{"second"}).ok());
  // An item change aimed at a context or at nothing changes nothing.
  ASSERT_TRUE(list().enqueue(model::CommandTarget::context(row.id), model::RetitleItem{"x"}).ok());
  // This id belongs to no row: a retitle must not create an item, so the count below stays 1.
  ASSERT_TRUE(list()
                  .enqueue(model::CommandTarget::item(Uuid::random(*random_)),
                           model::RetitleItem{"ghost"})
                  .ok());
  auto visible = list().visible();
  ASSERT_TRUE(visible.ok()) << visible.error();
  ASSERT_EQ(visible->items.size(), 1u);
  EXPECT_EQ(visible->items.at(row.id).title, "second");
  EXPECT_EQ(visible->items.at(row.id).version, 1);
  EXPECT_TRUE(visible->contexts.empty());
  // The confirmed row itself is untouched.
  auto confirmed = store().confirmed_items();
  ASSERT_TRUE(confirmed.ok());
  EXPECT_EQ(confirmed->at(0).title, "confirmed");
}

TEST_F(VisibleTest, SettingsViewHasTheSameContextsAndPreferencesWithoutItems) {
  // One confirmed item here and one pending below, so that an empty items map shows both were left
  // out.
  insert_confirmed_item(confirmed_item("confirmed", "M"));
  auto work = list().create_context("Work");
  ASSERT_TRUE(work.ok());
  ASSERT_TRUE(list().rename_context(*work, "Office").ok());
  ASSERT_TRUE(list().set_nudge_interval(30).ok());
  ASSERT_TRUE(list().add("pending", std::nullopt, true, *work).ok());

  auto settings = list().visible_settings();
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_TRUE(settings->items.empty());
  ASSERT_EQ(settings->contexts.size(), 1u);
  EXPECT_EQ(settings->contexts.at(*work).name, "Office");
  EXPECT_EQ(settings->preferences.nudge_minutes, 30u);
}

// The list keeps the state it read; one read inside a transaction that is
// then rolled back must not outlive the rollback.
TEST_F(VisibleTest, AStateReadInsideARolledBackTransactionIsNotKept) {
  model::Item row = confirmed_item("confirmed", "M");
  insert_confirmed_item(row);
  auto abandoned = store().in_transaction([&](store::Store&) -> Expected<Unit, model::Error> {
    // Moves the generation, so the read below builds and keeps a state with the uncommitted title;
    // the rollback has to make that state stale.
    exec("UPDATE confirmed_items SET title = 'uncommitted'");
    auto seen = list().existing(row.id);
    EXPECT_TRUE(seen.ok() && seen->title == "uncommitted");
    return fail(model::Error::storage("abandoned"));
  });
  ASSERT_FALSE(abandoned.ok());
  auto after = list().existing(row.id);
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_EQ(after->title, "confirmed");
}

TEST_F(VisibleTest, EnqueueStampsTheClockAtFullPrecision) {
  ASSERT_TRUE(list().enqueue(model::CommandTarget::preferences(), model::ChangeNudgeSound{false}).ok());
  const model::PendingCommand command = last_pending();
  // The clock starts a quarter second past 09:00:00 and is not moved, so a stamp cut to whole
  // seconds on its way through the database would differ.
  EXPECT_EQ(command.queued_at, clock_->now());
  EXPECT_EQ(command.applied_version, std::nullopt);
  EXPECT_FALSE(command.id.is_nil());
}

TEST_F(VisibleTest, StoreFailuresAreReturned) {
  // confirmed_items is still readable, so the build fails at its second read, and no partial state
  // may come out.
  exec("DROP TABLE confirmed_contexts");
  auto visible = list().visible();
  ASSERT_FALSE(visible.ok());
  EXPECT_EQ(visible.error().kind(), model::Error::Kind::Storage);
  EXPECT_FALSE(list().add("task", std::nullopt, true, {}).ok());
  EXPECT_EQ(pending_count(), 0u);
}

TEST_F(VisibleTest, UnreadableStoredJsonIsCorrupt) {
  model::Item row = confirmed_item("broken", "M");
  insert_confirmed_item(row);
  // A lone brace is unfinished JSON: the column can be read but not parsed, hence Corrupt and not
  // Storage.
  exec("UPDATE confirmed_items SET notes = '{'");
  auto found = list().existing(row.id);
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().kind(), model::Error::Kind::Corrupt);
}

}  // namespace
}  // namespace tovlane
