/*
 * These tests edit an item through the list's public calls, then read it back to check order, text
 * and done state. The fixture stores its item as already confirmed, so the pending count starts at
 * zero and each change an operation queues raises it by one. That count separates an edit that did
 * something from one that succeeded without effect, and shows that failed calls queue nothing.
 * Actions are followed by id, since moving one changes its place and rank.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/list/testing/facade_fixture.h"

namespace tovlane {
namespace {

using model::Action;
using testing::FacadeTest;

// Serves both as an action id and as an item id that nothing has. The parse result is dereferenced
// unchecked, so the text must stay a valid id.
const Uuid kUnknown = *Uuid::parse("00000000-0000-4000-8000-00000000abcd");

// One item with actions: B (done), D (open, the current next action), F (open).
class NextActionsTest : public FacadeTest {
 protected:
  // The ranks leave room before, between and after them, so a test can insert or move an action
  // anywhere. The ids are random, so they are kept for later lookups.
  void SetUp() override {
    model::Item row = confirmed_item("task", "M");
    row.actions = {action("B", true), action("D", false), action("F", false)};
    b_ = row.actions[0].id;
    d_ = row.actions[1].id;
    f_ = row.actions[2].id;
    insert_confirmed_item(row);
    item_ = row.id;
  }
  // The text is built from the rank, giving "step D" for D; the case that renames to the same text
  // depends on this.
  Action action(const std::string& rank, bool done) {
    return {Uuid::random(*random_), "step " + rank, rank, done};
  }
  // Reads the item afresh on each call, so a test must call it again after an edit. A failed read
  // is recorded as a test failure and gives an empty list.
  std::vector<Action> actions() {
    auto item = list().existing(item_);
    EXPECT_TRUE(item.ok());
    return item.ok() ? item->actions : std::vector<Action>();
  }
  // The result points into the list passed in, so the caller must keep that list in a variable
  // while using it.
  const Action* find(const std::vector<Action>& all, const Uuid& id) {
    for (const Action& a : all) {
      if (a.id == id) return &a;
    }
    return nullptr;
  }
  Uuid item_, b_, d_, f_;
};

TEST_F(NextActionsTest, AddActionGoesLastAndAddNextActionBeforeTheCurrentOne) {
  auto last = list().add_action(item_, "  last ");
  ASSERT_TRUE(last.ok()) << last.error();
  auto next = list().add_next_action(item_, "next");
  ASSERT_TRUE(next.ok()) << next.error();
  // The expected order is B, next, D, F, last, which puts the new next action at index 1 and the
  // last one at index 4.
  const std::vector<Action> all = actions();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[4].id, *last);
  EXPECT_EQ(all[4].text, "last");
  EXPECT_EQ(all[1].id, *next);  // between the done B and the open D
}

// With no other action the new rank has no neighbour on either side; just its first character is
// pinned.
TEST_F(NextActionsTest, FirstActionOfAnEmptyItemStartsWithV) {
  auto bare = list().add("bare", std::nullopt, true, {});
  ASSERT_TRUE(bare.ok());
  auto first = list().add_next_action(*bare, "first");
  ASSERT_TRUE(first.ok());
  auto item = list().existing(*bare);
  ASSERT_TRUE(item.ok());
  ASSERT_EQ(item->actions.size(), 1u);
  EXPECT_EQ(item->actions[0].rank.front(), 'V');
}

TEST_F(NextActionsTest, EditsOfOneAction) {
  ASSERT_TRUE(list().rename_action(item_, d_, " call ").ok());
  ASSERT_TRUE(list().set_action_done(item_, d_, true).ok());
  ASSERT_TRUE(list().set_action_done(item_, b_, false).ok());
  ASSERT_TRUE(list().remove_action(item_, f_).ok());
  const std::vector<Action> all = actions();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(find(all, d_)->text, "call");
  EXPECT_TRUE(find(all, d_)->done);
  EXPECT_FALSE(find(all, b_)->done);
  // The rename, the completion, the reopening and the removal queue one change each.
  EXPECT_EQ(pending_count(), 4u);
}

// F lands after the done B, not at the very front, because it has to precede just the first open
// action.
TEST_F(NextActionsTest, MakeNextActionMovesBeforeTheCurrentOne) {
  ASSERT_TRUE(list().make_next_action(item_, f_).ok());
  const std::vector<Action> all = actions();
  EXPECT_EQ(all[0].id, b_);
  EXPECT_EQ(all[1].id, f_);
  EXPECT_EQ(all[2].id, d_);
}

// Index 0 puts F ahead of the done B. Index 7 is past the two other actions, so F goes back to the
// end. Both moves queue a change.
TEST_F(NextActionsTest, MoveActionCountsDoneOnesToo) {
  ASSERT_TRUE(list().move_action(item_, f_, 0).ok());
  EXPECT_EQ(actions()[0].id, f_);
  ASSERT_TRUE(list().move_action(item_, f_, 7).ok());
  EXPECT_EQ(actions()[2].id, f_);
  EXPECT_EQ(pending_count(), 2u);
}

TEST_F(NextActionsTest, NothingToChangeRecordsNothing) {
  // Each operation is kept as a callable and run in the loop below, against the same item. Pending
  // changes are not cleared between cases, so one case that wrongly queues a change makes the
  // later counts fail too.
  const std::vector<std::pair<const char*, std::function<Tovlane::Done()>>> cases = {
      {"rename an unknown action", [&] { return list().rename_action(item_, kUnknown, "x"); }},
      {"rename to the same text", [&] { return list().rename_action(item_, d_, " step D "); }},
      {"remove an unknown action", [&] { return list().remove_action(item_, kUnknown); }},
      {"complete an unknown action",
       [&] { return list().set_action_done(item_, kUnknown, true); }},
      {"complete a done action", [&] { return list().set_action_done(item_, b_, true); }},
      {"reopen an open action", [&] { return list().set_action_done(item_, d_, false); }},
      {"make an unknown action next", [&] { return list().make_next_action(item_, kUnknown); }},
      {"make the current next action next", [&] { return list().make_next_action(item_, d_); }},
      {"make a done action next", [&] { return list().make_next_action(item_, b_); }},
      {"move an unknown action", [&] { return list().move_action(item_, kUnknown, 0); }},
      {"move to where it is", [&] { return list().move_action(item_, d_, 1); }},
      {"move the last past the end", [&] { return list().move_action(item_, f_, 9); }},
  };
  for (const auto& [name, operation] : cases) {
    SCOPED_TRACE(name);
    auto result = operation();
    EXPECT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(pending_count(), 0u);
  }
}

TEST_F(NextActionsTest, ErrorsCarryTheirTexts) {
  const std::string not_found = "item " + kUnknown.to_string() + " does not exist";
  const std::string invalid = "a next action needs 1 to 200 characters";
  // The first and third cases break two rules at once, and the text error must win over the
  // missing item. The last four pass a real action id with an unknown item, so the item error must
  // come before the lookup of the action.
  const std::vector<std::tuple<const char*, std::function<std::optional<model::Error>()>,
                               std::string>>
      cases = {
          {"spaces only, unknown item", [&] { return list().add_action(kUnknown, "  ").error(); },
           invalid},
          {"201 characters", [&] { return list().add_next_action(item_, std::string(201, 'a')).error(); },
           invalid},
          {"rename to spaces, unknown item",
           [&] { return list().rename_action(kUnknown, d_, " ").error(); }, invalid},
          {"add to an unknown item", [&] { return list().add_action(kUnknown, "x").error(); },
           not_found},
          {"add next to an unknown item",
           [&] { return list().add_next_action(kUnknown, "x").error(); }, not_found},
          {"remove on an unknown item",
           [&] { return list().remove_action(kUnknown, d_).error(); }, not_found},
          {"done on an unknown item",
           [&] { return list().set_action_done(kUnknown, d_, true).error(); }, not_found},
          {"next on an unknown item",
           [&] { return list().make_next_action(kUnknown, d_).error(); }, not_found},
          {"move on an unknown item",
           [&] { return list().move_action(kUnknown, d_, 0).error(); }, not_found},
      };
  for (const auto& [name, operation, message] : cases) {
    SCOPED_TRACE(name);
    std::optional<model::Error> error = operation();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), message);
  }
  EXPECT_EQ(pending_count(), 0u);
}

TEST_F(NextActionsTest, AtMost100ActionsCountingDoneOnes) {
  model::Item row = confirmed_item("busy", "N");
  // Starting at 100 keeps the suffixes three digits long, so the ranks A100 to A198 sort as text
  // in the order they are added.
  for (int i = 0; i < 99; ++i) row.actions.push_back(action("A" + std::to_string(100 + i), true));
  insert_confirmed_item(row);
  ASSERT_TRUE(list().add_action(row.id, "the 100th").ok());
  // The two adding methods share a signature, so one loop can call both through member pointers
  // and show that neither gets round the limit.
  for (auto operation : {&Tovlane::add_action, &Tovlane::add_next_action}) {
    auto refused = (list().*operation)(row.id, "one too many");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(),
              "an item has at most 100 next actions; remove one to add another");
  }
  // The 100th action is the one change queued; the two refusals add none.
  EXPECT_EQ(pending_count(), 1u);
}

}  // namespace
}  // namespace tovlane
