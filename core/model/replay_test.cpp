/*
 * Checks replay against tables of cases, one each for items, contexts and preferences. A row pairs
 * a change with an effect, a function that makes the expected edit by hand on a fresh fixture. The
 * tests run the same rows for a first and a second replay and, for items and contexts, for a
 * tombstone and a missing record. Rows with the `none` effect say that the change must leave the
 * record alone. The last test walks the three tables to see that no kind of change is left out.
 */
#include "core/model/replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovlane::model {
namespace {

// Puts n in the last byte and zero in the others, so different numbers give different ids that
// sort in the order of n. The test of equal ranks depends on that order.
Uuid id(std::uint8_t n) {
  Uuid::Bytes bytes{};
  bytes[15] = n;
  return Uuid(bytes);
}

Timestamp at(std::int64_t seconds) { return Timestamp::from_unix(seconds); }

const Uuid kItem = id(1);
const Uuid kContext = id(2);
const Uuid kOtherContext = id(3);
const Uuid kNoteA = id(10);
const Uuid kActionA = id(20);
const Uuid kActionB = id(21);
const Uuid kActionC = id(22);

// A confirmed, live item with a note and two next actions, so every change
// has something to act on.
Item live_item() {
  Item item;
  item.id = kItem;
  item.title = "Buy milk";
  item.description = "semi-skimmed";
  item.rank = "M";
  item.notes = {Note{kNoteA, "first", at(100)}};
  // Ranks A and C leave room for a B between them, and one action is done while the other is not,
  // so completing and reopening each have something to change.
  item.actions = {Action{kActionA, "find shop", "A", true}, Action{kActionB, "pay", "C", false}};
  item.completed_at = at(50);  // left from an earlier completion
  item.version = 7;
  return item;
}

// The effect edits the fields directly and does not go through replay, which keeps the expected
// result independent of the code under test. The name only labels failures.
struct ItemCase {
  const char* name;
  Change change;
  std::function<void(Item&)> effect;  // what the change does to live_item()
};

std::vector<ItemCase> item_cases() {
  // For changes that must leave the item alone: those meant for contexts or preferences, those
  // that name an unknown action, and those that add something whose id already exists.
  const auto none = [](Item&) {};
  // addAction with rank B must land at index 1, between A and C. The rows for an existing note or
  // action use different text, so overwriting the old entry would show up as a difference.
  return {
      {"addItem", AddItem{"Other", std::nullopt, "Z", kContext}, none},
      {"retitleItem", RetitleItem{"Buy oat milk"}, [](Item& i) { i.title = "Buy oat milk"; }},
      {"describeItem", DescribeItem{"two litres"}, [](Item& i) { i.description = "two litres"; }},
      {"describeItemAbsent", DescribeItem{std::nullopt}, [](Item& i) { i.description.reset(); }},
      {"reprioritiseItem", ReprioritiseItem{"K5"}, [](Item& i) { i.rank = "K5"; }},
      {"completeItem", CompleteItem{}, [](Item& i) { i.status = Status::Completed; }},
      {"reopenItem", ReopenItem{},
       [](Item& i) {
         // The fixture is already open, so it is the cleared completion time that shows the
         // reopening took effect.
         i.status = Status::Open;
         i.completed_at.reset();
       }},
      {"removeItem", RemoveItem{}, [](Item& i) { i.removed = true; }},
      {"moveItemToContext", MoveItemToContext{kContext, "b"},
       [](Item& i) {
         i.context_id = kContext;
         i.rank = "b";
       }},
      {"snoozeItem", SnoozeItem{at(5000)}, [](Item& i) { i.snoozed_until = at(5000); }},
      {"unsnoozeItem", UnsnoozeItem{}, [](Item& i) { i.snoozed_until.reset(); }},
      {"addNote", AddNote{id(11), "second", at(200)},
       [](Item& i) { i.notes.push_back(Note{id(11), "second", at(200)}); }},
      {"addNoteExisting", AddNote{kNoteA, "different text", at(300)}, none},
      {"addAction", AddAction{kActionC, "call", "B"},
       [](Item& i) { i.actions.insert(i.actions.begin() + 1, Action{kActionC, "call", "B", false}); }},
      {"addActionExisting", AddAction{kActionA, "other", "0"}, none},
      {"renameAction", RenameAction{kActionB, "pay cash"}, [](Item& i) { i.actions[1].text = "pay cash"; }},
      {"renameActionMissing", RenameAction{kActionC, "x"}, none},
      {"completeAction", CompleteAction{kActionB}, [](Item& i) { i.actions[1].done = true; }},
      {"completeActionMissing", CompleteAction{kActionC}, none},
      {"reopenAction", ReopenAction{kActionA}, [](Item& i) { i.actions[0].done = false; }},
      {"reopenActionMissing", ReopenAction{kActionC}, none},
      {"moveAction", MoveAction{kActionA, "D"},
       [](Item& i) {
         // Going from rank A to D puts this action behind the one at C, and its done flag moves
         // with it.
         i.actions = {Action{kActionB, "pay", "C", false}, Action{kActionA, "find shop", "D", true}};
       }},
      {"moveActionMissing", MoveAction{kActionC, "0"}, none},
      {"removeAction", RemoveAction{kActionA},
       [](Item& i) { i.actions.erase(i.actions.begin()); }},
      {"removeActionMissing", RemoveAction{kActionC}, none},
      {"createContext", CreateContext{"Work", "sky"}, none},
      {"renameContext", RenameContext{"Work"}, none},
      {"recolourContext", RecolourContext{"sky"}, none},
      {"scheduleContext", ScheduleContext{{schedule::Window{{1}, "09:00", "17:00"}}}, none},
      {"changeContextNudge", ChangeContextNudge{5}, none},
      {"removeContext", RemoveContext{}, none},
      {"renameDefaultContext", RenameDefaultContext{"Flat"}, none},
      {"recolourDefaultContext", RecolourDefaultContext{"rose"}, none},
      {"changeDefaultContextNudge", ChangeDefaultContextNudge{3}, none},
      {"changeNudgeInterval", ChangeNudgeInterval{30}, none},
      {"changeNudgeSound", ChangeNudgeSound{false}, none},
      {"switchContext", SwitchContext{kContext, at(9000)}, none},
      {"clearContextSwitch", ClearContextSwitch{}, none},
  };
}

TEST(ReplayItem, EachChangeActsOnALiveItemAsItsKindSays) {
  for (const ItemCase& c : item_cases()) {
    SCOPED_TRACE(c.name);
    Item expected = live_item();
    c.effect(expected);
    const std::optional<Item> once = replay_item(live_item(), kItem, c.change);
    // Stops the test before the dereferences below if no item came back.
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(*once, expected);
    // The id and version are also compared with fixed values, because `expected` has passed
    // through the row's effect and would hide a slip made there.
    EXPECT_EQ(once->id, kItem);
    EXPECT_EQ(once->version, 7);
  }
}

TEST(ReplayItem, ReplayingAChangeTwiceEqualsOnce) {
  for (const ItemCase& c : item_cases()) {
    SCOPED_TRACE(c.name);
    const std::optional<Item> once = replay_item(live_item(), kItem, c.change);
    // The first result is fed back in. This catches, for example, a second addNote that appends
    // note 11 again or a second addAction that leaves two entries.
    EXPECT_EQ(replay_item(once, kItem, c.change), once);
  }
}

TEST(ReplayItem, ATombstoneNeverChanges) {
  Item tombstone = live_item();
  tombstone.removed = true;
  // The rows include addItem and reopenItem, so neither may overwrite or revive the removed item.
  for (const ItemCase& c : item_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replay_item(tombstone, kItem, c.change), tombstone);
  }
}

TEST(ReplayItem, OnlyAddItemCreatesAMissingItem) {
  for (const ItemCase& c : item_cases()) {
    SCOPED_TRACE(c.name);
    const std::optional<Item> made = replay_item(std::nullopt, kItem, c.change);
    // Works in both directions: the addItem row must create an item, and every other row must give
    // none.
    EXPECT_EQ(made.has_value(), std::holds_alternative<AddItem>(c.change));
  }
}

TEST(ReplayItem, AddItemCreatesAnOpenUnconfirmedItemUnderTheTargetId) {
  const std::optional<Item> made =
      replay_item(std::nullopt, kItem, AddItem{"Title", "words", "V", kContext});
  // Fields not set here keep their defaults, so a stray note, snooze time or removed flag in the
  // created item breaks the equality.
  Item expected;
  expected.id = kItem;
  expected.context_id = kContext;
  expected.title = "Title";
  expected.description = "words";
  expected.rank = "V";
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(*made, expected);
  // These name the values outright. If the defaults of Item changed, `expected` would change with
  // them and the comparison above would still pass.
  EXPECT_EQ(made->status, Status::Open);
  EXPECT_EQ(made->version, kUnconfirmedVersion);
  EXPECT_FALSE(made->completed_at.has_value());
}

TEST(ReplayItem, CompletingANeverCompletedItemLeavesNoCompletionTime) {
  Item item = live_item();
  // With the old time cleared first, a time found afterwards could only have come from the replay.
  item.completed_at.reset();
  const std::optional<Item> done = replay_item(item, kItem, CompleteItem{});
  EXPECT_EQ(done->status, Status::Completed);
  EXPECT_FALSE(done->completed_at.has_value());
}

TEST(ReplayItem, ActionsWithEqualRanksAreOrderedById) {
  Item item = live_item();
  // All three actions have rank C and arrive with ids 22, 21 and 20. Keeping the order of arrival
  // would fail, so the tie has to be settled by id.
  item.actions = {Action{kActionC, "c", "C", false}};
  item = *replay_item(item, kItem, AddAction{kActionB, "b", "C"});
  item = *replay_item(item, kItem, AddAction{kActionA, "a", "C"});
  ASSERT_EQ(item.actions.size(), 3u);
  EXPECT_EQ(item.actions[0].id, kActionA);
  EXPECT_EQ(item.actions[1].id, kActionB);
  EXPECT_EQ(item.actions[2].id, kActionC);
}

TEST(ReplayItem, MovingAMissingActionStillSortsTheActions) {
  Item item = live_item();
  // Starts out of order, with Z before B. The move names an unknown id, so no rank becomes 0, yet
  // the list comes back as B, Z.
  item.actions = {Action{kActionA, "a", "Z", false}, Action{kActionB, "b", "B", false}};
  item = *replay_item(item, kItem, MoveAction{kActionC, "0"});
  EXPECT_EQ(item.actions[0].id, kActionB);
  EXPECT_EQ(item.actions[0].rank, "B");
  EXPECT_EQ(item.actions[1].rank, "Z");
}

TEST(ReplayItem, RemoveActionDropsEveryActionWithTheId) {
  Item item = live_item();
  // Adds a second entry with the id of the first action. Of the three entries both with that id
  // must go, which leaves only the "pay" action.
  item.actions.push_back(Action{kActionA, "again", "Z", false});
  item = *replay_item(item, kItem, RemoveAction{kActionA});
  ASSERT_EQ(item.actions.size(), 1u);
  EXPECT_EQ(item.actions[0].id, kActionB);
}

// ---------------------------------------------------------------- contexts

Context live_context() {
  Context context;
  context.id = kContext;
  context.name = "Work";
  context.colour = "sky";
  // The schedule and the nudge minutes are filled in so that the rows that clear them make a
  // visible change.
  context.schedule = {schedule::Window{{1, 2}, "09:00", "17:00"}};
  context.nudge_minutes = 10;
  context.version = 4;
  return context;
}

struct ContextCase {
  const char* name;
  Change change;
  std::function<void(Context&)> effect;
};

std::vector<ContextCase> context_cases() {
  const auto none = [](Context&) {};
  // One window runs past midnight and the other ends at 24:00; replay has to store both as given.
  // The effect that uses this vector captures it by value because it outlives this function, and a
  // reference would dangle.
  const std::vector<schedule::Window> evenings{schedule::Window{{6, 7}, "22:00", "02:00"},
                                               schedule::Window{{3}, "18:00", "24:00"}};
  // A nudge of 0 is a stored value and not the same as an absent one, so each has its own row.
  // switchContext names this very context but still leaves it alone, because the switch belongs to
  // the preferences.
  return {
      {"createContext", CreateContext{"Gym", "rose"}, none},
      {"renameContext", RenameContext{"Office"}, [](Context& c) { c.name = "Office"; }},
      {"recolourContext", RecolourContext{"slate"}, [](Context& c) { c.colour = "slate"; }},
      {"scheduleContext", ScheduleContext{evenings}, [=](Context& c) { c.schedule = evenings; }},
      {"scheduleContextEmpty", ScheduleContext{{}}, [](Context& c) { c.schedule.clear(); }},
      {"changeContextNudge", ChangeContextNudge{0}, [](Context& c) { c.nudge_minutes = 0; }},
      {"changeContextNudgeAbsent", ChangeContextNudge{std::nullopt},
       [](Context& c) { c.nudge_minutes.reset(); }},
      {"removeContext", RemoveContext{}, [](Context& c) { c.removed = true; }},
      {"addItem", AddItem{"t", std::nullopt, "M", kContext}, none},
      {"retitleItem", RetitleItem{"t"}, none},
      {"removeItem", RemoveItem{}, none},
      {"moveItemToContext", MoveItemToContext{kOtherContext, "M"}, none},
      {"renameDefaultContext", RenameDefaultContext{"Flat"}, none},
      {"recolourDefaultContext", RecolourDefaultContext{"rose"}, none},
      {"changeDefaultContextNudge", ChangeDefaultContextNudge{3}, none},
      {"switchContext", SwitchContext{kContext, std::nullopt}, none},
      {"clearContextSwitch", ClearContextSwitch{}, none},
  };
}

TEST(ReplayContext, EachChangeActsOnALiveContextAsItsKindSays) {
  for (const ContextCase& c : context_cases()) {
    SCOPED_TRACE(c.name);
    Context expected = live_context();
    c.effect(expected);
    const std::optional<Context> once = replay_context(live_context(), kContext, c.change);
    // Compares the optionals themselves, so an empty result fails here without a separate check.
    EXPECT_EQ(once, expected);
    EXPECT_EQ(replay_context(once, kContext, c.change), once);
  }
}

TEST(ReplayContext, ATombstoneNeverChanges) {
  Context tombstone = live_context();
  tombstone.removed = true;
  // createContext is among the rows, so a removed context cannot be created again under the same
  // id.
  for (const ContextCase& c : context_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replay_context(tombstone, kContext, c.change), tombstone);
  }
}

TEST(ReplayContext, OnlyCreateContextCreatesAMissingContext) {
  for (const ContextCase& c : context_cases()) {
    SCOPED_TRACE(c.name);
    const std::optional<Context> made = replay_context(std::nullopt, kContext, c.change);
    EXPECT_EQ(made.has_value(), std::holds_alternative<CreateContext>(c.change));
  }
  // The schedule, nudge minutes and version stay at their defaults, and the created context must
  // match them too.
  Context expected;
  expected.id = kContext;
  expected.name = "Gym";
  expected.colour = "rose";
  EXPECT_EQ(replay_context(std::nullopt, kContext, CreateContext{"Gym", "rose"}), expected);
}

// ---------------------------------------------------------------- preferences

Preferences some_preferences() {
  Preferences preferences;
  // The nudge minutes and the switch start with values so that the rows that clear them have
  // something to remove.
  preferences.default_context_nudge_minutes = 20;
  preferences.context_switch = ContextSwitch{kContext, at(700)};
  preferences.version = 12;
  return preferences;
}

struct PreferencesCase {
  const char* name;
  Change change;
  std::function<void(Preferences&)> effect;
};

std::vector<PreferencesCase> preferences_cases() {
  const auto none = [](Preferences&) {};
  // switchContextToDefault expects a switch that is present but empty, while clearContextSwitch
  // expects none at all. renameContext and changeContextNudge must do nothing here, although their
  // counterparts for the default context do act on the preferences.
  return {
      {"renameDefaultContext", RenameDefaultContext{"Flat"},
       [](Preferences& p) { p.default_context_name = "Flat"; }},
      {"recolourDefaultContext", RecolourDefaultContext{"violet"},
       [](Preferences& p) { p.default_context_colour = "violet"; }},
      {"changeDefaultContextNudge", ChangeDefaultContextNudge{std::nullopt},
       [](Preferences& p) { p.default_context_nudge_minutes.reset(); }},
      {"changeDefaultContextNudgeValue", ChangeDefaultContextNudge{0},
       [](Preferences& p) { p.default_context_nudge_minutes = 0; }},
      {"changeNudgeInterval", ChangeNudgeInterval{45}, [](Preferences& p) { p.nudge_minutes = 45; }},
      {"changeNudgeSound", ChangeNudgeSound{false}, [](Preferences& p) { p.nudge_sound = false; }},
      {"switchContext", SwitchContext{kOtherContext, at(900)},
       [](Preferences& p) { p.context_switch = ContextSwitch{kOtherContext, at(900)}; }},
      {"switchContextToDefault", SwitchContext{std::nullopt, std::nullopt},
       [](Preferences& p) { p.context_switch = ContextSwitch{}; }},
      {"clearContextSwitch", ClearContextSwitch{}, [](Preferences& p) { p.context_switch.reset(); }},
      {"addItem", AddItem{"t", std::nullopt, "M", std::nullopt}, none},
      {"completeItem", CompleteItem{}, none},
      {"createContext", CreateContext{"Gym", "rose"}, none},
      {"renameContext", RenameContext{"Office"}, none},
      {"changeContextNudge", ChangeContextNudge{1}, none},
      {"removeContext", RemoveContext{}, none},
  };
}

TEST(ReplayPreferences, EachChangeActsAsItsKindSaysAndKeepsTheVersion) {
  for (const PreferencesCase& c : preferences_cases()) {
    SCOPED_TRACE(c.name);
    Preferences expected = some_preferences();
    c.effect(expected);
    // Preferences go in and come out as a plain value, so there is no missing record to test.
    const Preferences once = replay_preferences(some_preferences(), c.change);
    EXPECT_EQ(once, expected);
    EXPECT_EQ(once.version, 12);
    EXPECT_EQ(replay_preferences(once, c.change), once);
  }
}

// Every kind of change appears in at least one table above.
TEST(ReplayTables, CoverEveryKindOfChange) {
  // One flag for each kind of change, set through the index of the alternative that a row's
  // variant holds.
  std::vector<bool> seen(kChangeKinds, false);
  for (const auto& c : item_cases()) seen[c.change.index()] = true;
  for (const auto& c : context_cases()) seen[c.change.index()] = true;
  for (const auto& c : preferences_cases()) seen[c.change.index()] = true;
  // Each kind is checked separately so that a failure prints the tag of the one without a row.
  for (std::size_t kind = 0; kind < kChangeKinds; ++kind) {
    EXPECT_TRUE(seen[kind]) << kChangeTags[kind];
  }
}

}  // namespace
}  // namespace tovlane::model
