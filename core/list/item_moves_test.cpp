#include <gtest/gtest.h>

#include "core/list/testing/facade_fixture.h"

namespace tovlane {
namespace {

using testing::FacadeTest;

// Default context, by rank: A (awake), C (snoozed for an hour), E, G (awake).
class ItemMovesTest : public FacadeTest {
 protected:
  void SetUp() override {
    a_ = planted("A");
    c_ = planted("C", Timestamp::from_unix(testing::kStartSeconds + 3600));
    e_ = planted("E");
    g_ = planted("G");
  }
  Uuid planted(const std::string& rank, std::optional<Timestamp> snoozed = std::nullopt) {
    model::Item row = confirmed_item("item " + rank, rank);
    row.snoozed_until = snoozed;
    insert_confirmed_item(row);
    return row.id;
  }
  std::string rank_of(const Uuid& id) {
    auto item = list().existing(id);
    EXPECT_TRUE(item.ok());
    return item.ok() ? item->rank : std::string();
  }
  Uuid a_, c_, e_, g_;
};

TEST_F(ItemMovesTest, MoveToPlacesByAwakeNeighbours) {
  struct Case {
    const char* name;
    std::uint64_t index;
    std::string above;  // the new rank lies strictly between these ("" = open)
    std::string below;
  };
  // Moving G; the awake others are A and E (C is snoozed and not counted).
  const Case cases[] = {
      {"index 0 goes before the first", 0, "", "A"},
      {"index 1 goes between A and E", 1, "A", "E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = pending_count();
    ASSERT_TRUE(list().move_to(g_, c.index, clock_->now()).ok());
    ASSERT_EQ(pending_count(), before + 1);
    const std::string rank = rank_of(g_);
    if (!c.above.empty()) {
      EXPECT_GT(rank, c.above);
    }
    EXPECT_LT(rank, c.below);
  }
}

TEST_F(ItemMovesTest, MoveToPastTheEndGoesAfterTheLast) {
  ASSERT_TRUE(list().move_to(a_, 99, clock_->now()).ok());
  EXPECT_EQ(pending_count(), 1u);
  EXPECT_GT(rank_of(a_), "G");
}

TEST_F(ItemMovesTest, MoveToWhereItAlreadySitsRecordsNothing) {
  // E between A and G is index 1; G after A and E is index 2 or more.
  ASSERT_TRUE(list().move_to(e_, 1, clock_->now()).ok());
  ASSERT_TRUE(list().move_to(g_, 2, clock_->now()).ok());
  ASSERT_TRUE(list().move_to(g_, 50, clock_->now()).ok());
  ASSERT_TRUE(list().move_to(a_, 0, clock_->now()).ok());
  EXPECT_EQ(pending_count(), 0u);
}

TEST_F(ItemMovesTest, MoveToCountsTheSnoozedItemOnceItWakes) {
  // After C wakes, index 1 for G lies between A and C.
  const Timestamp later = Timestamp::from_unix(testing::kStartSeconds + 3600);
  ASSERT_TRUE(list().move_to(g_, 1, later).ok());
  EXPECT_GT(rank_of(g_), "A");
  EXPECT_LT(rank_of(g_), "C");
}

TEST_F(ItemMovesTest, MoveToContextGoesAfterTheTargetsLastOpenItem) {
  auto work = list().create_context("Work");
  ASSERT_TRUE(work.ok());
  model::Item last = confirmed_item("last open", "X");
  last.context_id = *work;
  insert_confirmed_item(last);
  model::Item done = confirmed_item("done", "y");  // completed ones do not count
  done.context_id = *work;
  done.status = model::Status::Completed;
  insert_confirmed_item(done);

  ASSERT_TRUE(list().move_to_context(a_, *work).ok());
  auto moved = list().existing(a_);
  ASSERT_TRUE(moved.ok());
  EXPECT_EQ(moved->context_id, *work);
  EXPECT_GT(moved->rank, "X");
  EXPECT_LT(moved->rank, "y");

  // Back to the default context: after G, the last open item there.
  ASSERT_TRUE(list().move_to_context(a_, std::nullopt).ok());
  EXPECT_GT(rank_of(a_), "G");
  EXPECT_EQ(pending_count(), 3u);
}

}  // namespace
}  // namespace tovlane
