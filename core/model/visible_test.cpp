/*
 * Checks the sort orders of ordering.h and the queries of Visible on small hand-built lists. The
 * helpers make records from a small number that becomes the id, and add files them under that id,
 * so an expected result can be written as a row of numbers. An item starts out with defaults that
 * the queries treat as open, not removed, not snoozed and in the default context; a test then sets
 * just the fields it is about.
 */
#include "core/model/visible.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/ordering.h"

namespace tovlane::model {
namespace {

// The number goes in the last byte and the rest stay zero, so ids sort in the order of their
// numbers: id(2) comes before id(3).
Uuid id(std::uint8_t n) {
  Uuid::Bytes bytes{};
  bytes[15] = n;
  return Uuid(bytes);
}

Timestamp at(std::int64_t seconds, std::uint32_t nanos = 0) {
  return Timestamp::from_unix(seconds, nanos);
}

Item item(std::uint8_t n, std::string rank) {
  Item made;
  made.id = id(n);
  made.title = "item " + std::to_string(n);
  made.rank = std::move(rank);
  return made;
}

Context context(std::uint8_t n, std::string name, bool removed = false) {
  Context made;
  made.id = id(n);
  made.name = std::move(name);
  made.colour = "sky";
  made.removed = removed;
  return made;
}

// The key is read before the record is emptied: std::move is only a cast, and the move itself
// happens in the assignment, after the subscript has been evaluated. Adding a second record with
// the same id replaces the first.
void add(Visible& visible, Item record) { visible.items[record.id] = std::move(record); }
void add(Visible& visible, Context record) { visible.contexts[record.id] = std::move(record); }

std::vector<Uuid> ids(const std::vector<Item>& items) {
  std::vector<Uuid> out;
  for (const Item& i : items) out.push_back(i.id);
  return out;
}

std::vector<std::string> names(const std::vector<Context>& contexts) {
  std::vector<std::string> out;
  for (const Context& c : contexts) out.push_back(c.name);
  return out;
}

// ---------------------------------------------------------------- orders

struct RankCase {
  const char* name;
  std::vector<Item> items;
  std::vector<Uuid> expected;
};

TEST(Orders, ItemsByRankBytesThenById) {
  // Ranks compare as unsigned bytes: '9' is 0x39, 'A' 0x41, 'Z' 0x5A, 'a' 0x61 and 'z' 0x7A. The
  // last case starts with 0xC3, which would come before 'z' if it were compared as a signed char.
  const std::vector<RankCase> cases = {
      {"prefix first", {item(1, "M5"), item(2, "M")}, {id(2), id(1)}},
      {"upper case before lower case", {item(1, "a"), item(2, "Z")}, {id(2), id(1)}},
      {"digits before letters", {item(1, "A"), item(2, "9")}, {id(2), id(1)}},
      {"equal ranks by id", {item(3, "M"), item(1, "M"), item(2, "M")}, {id(1), id(2), id(3)}},
      {"bytes above 0x7f after ASCII", {item(1, "\xC3\xA9"), item(2, "z")}, {id(2), id(1)}},
  };
  for (const RankCase& c : cases) {
    SCOPED_TRACE(c.name);
    Visible visible;
    for (const Item& i : c.items) add(visible, i);
    EXPECT_EQ(ids(visible.open_items_in(std::nullopt)), c.expected);
    std::vector<Item> sorted = c.items;
    sort_by_rank(sorted);
    EXPECT_EQ(ids(sorted), c.expected);
  }
}

struct ContextCase {
  const char* name;
  std::vector<Context> contexts;
  std::vector<std::uint8_t> expected;  // ids
};

TEST(Orders, ContextsByLowerCasedNameThenById) {
  // The accented and Greek rows hold only if capitals outside ASCII are lowered too. É is C3 89
  // and would sort before é, C3 A9, as it stands; lowered, both names start with C3 A9 and the
  // next letters decide, l (0x6C) before t (0x74). Likewise Ω (CE A9) stands before α (CE B1)
  // until it becomes ω (CF 89).
  const std::vector<ContextCase> cases = {
      {"case ignored", {context(1, "work"), context(2, "Home"), context(3, "Errands")}, {3, 2, 1}},
      {"alpha before Beta", {context(1, "Beta"), context(2, "alpha")}, {2, 1}},
      {"same name by id", {context(2, "Gym"), context(1, "Gym")}, {1, 2}},
      {"same lower-cased name by id", {context(1, "work"), context(2, "Work")}, {1, 2}},
      {"prefix first", {context(1, "Gymnasium"), context(2, "gym")}, {2, 1}},
      {"non-ASCII capitals lower-cased", {context(1, "\xC3\x89t\xC3\xA9"), context(2, "\xC3\xA9l\xC3\xA8ve")},
       {2, 1}},  // "Été" -> "été" after "élève"
      {"non-ASCII after ASCII", {context(1, "\xC3\xA9t\xC3\xA9"), context(2, "Zoo")}, {2, 1}},
      {"Greek capitals", {context(1, "\xCE\xA9"), context(2, "\xCE\xB1")}, {2, 1}},  // Ω, α
  };
  for (const ContextCase& c : cases) {
    SCOPED_TRACE(c.name);
    Visible visible;
    for (const Context& ctx : c.contexts) add(visible, ctx);
    std::vector<Uuid> expected;
    for (std::uint8_t n : c.expected) expected.push_back(id(n));
    std::vector<Uuid> got;
    for (const Context& ctx : visible.live_contexts()) got.push_back(ctx.id);
    EXPECT_EQ(got, expected);
  }
}

// By time the order is 43200, the two at 40000, then 36000. The tie puts rank D (id 5) before rank
// E (id 4), so neither the id nor the order of adding decides it, and the two without a time
// follow by rank, A (id 3) before F (id 6).
TEST(Orders, CompletedNewestFirstThenWithoutTimeTiesInRankOrder) {
  Visible visible;
  Item ten = item(1, "B");
  ten.completed_at = at(36000);
  Item noon = item(2, "C");
  noon.completed_at = at(43200);
  Item untimed = item(3, "A");  // smallest rank, still last
  Item same_a = item(4, "E");
  same_a.completed_at = at(40000);
  Item same_b = item(5, "D");
  same_b.completed_at = at(40000);
  Item untimed_late = item(6, "F");
  // The loop goes over pointers so that the status is set on the items themselves; a braced list
  // of items would hold const copies.
  for (Item* i : {&ten, &noon, &untimed, &same_a, &same_b, &untimed_late}) {
    i->status = Status::Completed;
    add(visible, *i);
  }
  EXPECT_EQ(ids(visible.completed_items_in(std::nullopt)),
            (std::vector<Uuid>{id(2), id(5), id(4), id(1), id(3), id(6)}));
}

TEST(Orders, SnoozedSoonestFirstTiesInRankOrder) {
  std::vector<Item> snoozed;
  const std::vector<std::pair<std::string, std::int64_t>> rows = {
      {"A", 500}, {"B", 100}, {"D", 300}, {"C", 300}, {"C", 300}};
  // Ids count down from 9 as the rows go on, so the two C rows get 6 and then 5. Expecting 5 first
  // shows that the id breaks the tie, which a stable sort by time and rank alone would not do.
  std::uint8_t n = 9;
  for (const auto& [rank, until] : rows) {
    Item i = item(n--, rank);
    i.snoozed_until = at(until);
    snoozed.push_back(i);
  }
  sort_by_wake_time(snoozed);
  // ranks B(100), C id 5 and C id 6 (300, by id), D(300), A(500)
  EXPECT_EQ(ids(snoozed), (std::vector<Uuid>{id(8), id(5), id(6), id(7), id(9)}));
}

TEST(Orders, ActionsByRankThenId) {
  // The two M actions stand as 3 then 2 and must come out as 2 then 3; M5 follows them because a
  // rank that is a prefix of another sorts first.
  std::vector<Action> actions = {Action{id(3), "c", "M", false}, Action{id(1), "a", "M5", true},
                                 Action{id(2), "b", "M", false}, Action{id(4), "d", "0", false}};
  sort_actions(actions);
  std::vector<Uuid> got;
  for (const Action& a : actions) got.push_back(a.id);
  EXPECT_EQ(got, (std::vector<Uuid>{id(4), id(2), id(3), id(1)}));
}

// ---------------------------------------------------------------- contexts of items

TEST(Visible, ItemsOfARemovedOrUnknownContextBelongToTheDefaultContext) {
  // Item 11 names a removed context and item 12 one that was never added; both must act like item
  // 13, which names none.
  Visible visible;
  add(visible, context(1, "Work"));
  add(visible, context(2, "Gone", /*removed=*/true));
  Item at_work = item(10, "A");
  at_work.context_id = id(1);
  Item orphan = item(11, "B");
  orphan.context_id = id(2);
  Item unknown = item(12, "C");
  unknown.context_id = id(99);
  Item home = item(13, "D");
  for (const Item& i : {at_work, orphan, unknown, home}) add(visible, i);

  EXPECT_EQ(visible.context_of(at_work), id(1));
  EXPECT_EQ(visible.context_of(orphan), std::nullopt);
  EXPECT_EQ(visible.context_of(unknown), std::nullopt);

  const std::vector<Item> default_items = visible.open_items_in(std::nullopt);
  EXPECT_EQ(ids(default_items), (std::vector<Uuid>{id(11), id(12), id(13)}));
  EXPECT_EQ(default_items[0].context_id, id(2));  // not rewritten
  EXPECT_EQ(ids(visible.open_items_in(id(1))), std::vector<Uuid>{id(10)});
  // Asking by the id of a removed or unknown context finds nothing, even though an item still
  // names it, because context_of never returns such an id.
  EXPECT_TRUE(visible.open_items_in(id(2)).empty());
  EXPECT_TRUE(visible.open_items_in(id(99)).empty());
}

TEST(Visible, OpenCompletedAndRemovedItemsAreKeptApart) {
  Visible visible;
  Item open = item(1, "A");
  Item completed = item(2, "B");
  completed.status = Status::Completed;
  Item removed_open = item(3, "C");
  removed_open.removed = true;
  Item removed_completed = item(4, "D");
  removed_completed.status = Status::Completed;
  removed_completed.removed = true;
  for (const Item& i : {open, completed, removed_open, removed_completed}) add(visible, i);

  EXPECT_EQ(ids(visible.open_items_in(std::nullopt)), std::vector<Uuid>{id(1)});
  EXPECT_EQ(ids(visible.completed_items_in(std::nullopt)), std::vector<Uuid>{id(2)});
  EXPECT_EQ(ids(visible.awake_items_in(std::nullopt, at(0))), std::vector<Uuid>{id(1)});
}

TEST(Visible, AnItemSnoozedUntilExactlyNowIsAwake) {
  // Now is 1000 s and 5 ns below. Item 2 wakes one nanosecond later and is the one left out, so
  // the comparison must not round to whole seconds.
  Visible visible;
  Item exact = item(1, "A");
  exact.snoozed_until = at(1000, 5);
  Item later = item(2, "B");
  later.snoozed_until = at(1000, 6);
  Item earlier = item(3, "C");
  earlier.snoozed_until = at(999);
  Item never = item(4, "D");
  for (const Item& i : {exact, later, earlier, never}) add(visible, i);

  EXPECT_EQ(ids(visible.awake_items_in(std::nullopt, at(1000, 5))),
            (std::vector<Uuid>{id(1), id(3), id(4)}));
  EXPECT_EQ(visible.open_items_in(std::nullopt).size(), 4u);  // snoozed ones included
}

TEST(Visible, LiveContextsLeaveOutRemovedOnes) {
  Visible visible;
  add(visible, context(1, "Work"));
  add(visible, context(2, "Gone", true));
  EXPECT_EQ(names(visible.live_contexts()), std::vector<std::string>{"Work"});

  const auto work = visible.live_context(id(1));
  ASSERT_TRUE(work.ok());
  EXPECT_EQ(work->name, "Work");

  // A removed context reads exactly like one that never existed.
  for (const Uuid& missing : {id(2), id(3)}) {
    const auto refused = visible.live_context(missing);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), Error::Kind::ContextNotFound);
    EXPECT_EQ(refused.error().message(), "context " + missing.to_string() + " does not exist");
  }
}

TEST(Visible, ExistingInFindsLiveItemsWhateverTheirStatus) {
  Visible visible;
  Item completed = item(1, "A");
  completed.status = Status::Completed;
  Item removed = item(2, "B");
  removed.removed = true;
  add(visible, completed);
  add(visible, removed);

  const auto found = existing_in(visible, id(1));
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, completed);

  for (const Uuid& missing : {id(2), id(3)}) {
    const auto refused = existing_in(visible, missing);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), Error::Kind::ItemNotFound);
    EXPECT_EQ(refused.error().message(), "item " + missing.to_string() + " does not exist");
  }
}

TEST(Visible, AnEmptyListGivesEmptyLists) {
  const Visible visible;
  EXPECT_TRUE(visible.live_contexts().empty());
  EXPECT_TRUE(visible.open_items_in(std::nullopt).empty());
  // Context 1 is unknown here, which gives an empty list and not an error.
  EXPECT_TRUE(visible.completed_items_in(id(1)).empty());
  EXPECT_TRUE(visible.awake_items_in(std::nullopt, at(0)).empty());
}

}  // namespace
}  // namespace tovlane::model
