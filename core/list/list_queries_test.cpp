/*
 * These tests drive the list's read operations through a real facade and store. Each test builds
 * its state by queueing changes, inserting confirmed items or storing pins directly, then compares
 * the answers with literal values. Times and zones are passed in explicitly, so results do not
 * depend on the machine's clock or time zone. Several cases sit exactly on a boundary, such as a
 * snooze or a switch ending at the moment asked about, and the last test checks that every list
 * query it calls reports unreadable data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/list/testing/facade_fixture.h"
#include "core/list/tovlane.h"
#include "core/model/command_target.h"
#include "core/model/views.h"

namespace tovlane {
namespace {

using model::CommandTarget;
using model::Item;

// Ids that order by their first byte.
Uuid id(std::uint8_t first) {
  // The braces zero all the bytes, and the last byte is set the same for each id, so two ids
  // differ only in their first byte.
  Uuid::Bytes bytes{};
  bytes[0] = first;
  bytes[15] = 0x42;
  return Uuid(bytes);
}

// Dereferences the parse result directly, so the text must be a valid RFC 3339 time.
Timestamp utc(const char* text) { return *Timestamp::parse_rfc3339(text); }

std::vector<std::string> titles(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const Item& item : items) out.push_back(item.title);
  return out;
}

// Unwraps a result and reports the error's message when there is none to unwrap. The result is
// taken by value so that its content can be moved out.
template <class T>
T ok(Expected<T, model::Error> result) {
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message());
  return std::move(result).value();
}

// 2025-03-03 is a Monday; the fixture's clock stands at 09:00:00.250 UTC.
const Timestamp kNow = utc("2025-03-03T10:00:00Z");
// Default construction gives an offset of zero.
const FixedOffsetZone kUtc;

class ListQueries : public testing::FacadeTest {
 protected:
  // An ASSERT macro needs a function returning void, and on failure it leaves this helper only,
  // not the test that called it.
  void queue(const CommandTarget& target, model::Change change) {
    auto queued = list().enqueue(target, std::move(change));
    ASSERT_TRUE(queued.ok()) << queued.error().message();
  }
  // The rank decides an item's place among awake items, "A" before "M". Without a context the item
  // belongs to the default one.
  void add(const Uuid& item, const std::string& title, const std::string& rank,
           std::optional<Uuid> context = std::nullopt) {
    queue(CommandTarget::item(item), model::AddItem{title, std::nullopt, rank, context});
  }
  void change(const Uuid& item, model::Change change) {
    queue(CommandTarget::item(item), std::move(change));
  }
  // The colour is fixed because no test here looks at the colour of a context it adds.
  void add_context(const Uuid& context, const std::string& name) {
    queue(CommandTarget::context(context), model::CreateContext{name, "sky"});
  }
  void change_context(const Uuid& context, model::Change change) {
    queue(CommandTarget::context(context), std::move(change));
  }
  void change_preferences(model::Change change) {
    queue(CommandTarget::preferences(), std::move(change));
  }
  // Writes the pin to the store directly rather than queueing a change, so it also works for an id
  // that has no item.
  void pin(const Uuid& item) { ASSERT_TRUE(store().set_pinned(item, true).ok()); }

  // A confirmed completed item, as a sync leaves it.
  void confirm_completed(const Uuid& item_id, const std::string& title, const std::string& rank,
                         std::optional<Timestamp> completed_at,
                         std::optional<Uuid> context = std::nullopt) {
    // The fixture supplies a confirmed item, and the fields that matter here are overwritten
    // before it is inserted. No command is queued, so the completion does not show up as a pending
    // change.
    Item item = confirmed_item(title, rank);
    item.id = item_id;
    item.context_id = context;
    item.status = model::Status::Completed;
    item.completed_at = completed_at;
    insert_confirmed_item(item);
  }

  model::Snapshot snapshot(Timestamp now = kNow, const LocalZone& zone = kUtc) {
    return ok(list().snapshot(now, zone));
  }
};

TEST_F(ListQueries, ANewListAnswersWithDefaults) {
  EXPECT_EQ(ok(list().active_context(kNow, kUtc)), std::nullopt);
  // A new list still has one context: the default, built from the default preferences.
  EXPECT_EQ(ok(list().contexts()),
            std::vector<model::ContextView>{
                model::ContextView::of_default(model::Preferences::defaults())});
  EXPECT_EQ(ok(list().nudge_minutes(std::nullopt)), 15u);
  EXPECT_EQ(ok(list().preferences()), model::Preferences::defaults());
  EXPECT_TRUE(ok(list().pinned_items()).empty());
  // Compares the whole serialized text, so a change in key names, key order or number format fails
  // here too. The default context appears with a null id.
  EXPECT_EQ(model::serialize(snapshot()),
            "{\"items\":[],\"snoozed\":[],\"completedCount\":0,\"contexts\":[{\"id\":null,"
            "\"name\":\"Home\",\"colour\":\"orange\",\"schedule\":[],\"nudgeMinutes\":null}],"
            "\"activeContextId\":null,\"switchedByHand\":false,\"defaultNudgeMinutes\":15,"
            "\"nudgeSound\":true,\"newItems\":{\"placement\":\"bottom\",\"pinned\":false}}");
}

// The default context's own 30 and the list-wide 15 are set apart on purpose: an unknown id must
// give 15, which shows that the fallback is not the default context's value.
TEST_F(ListQueries, NudgeMinutesFallsBackToTheListWideInterval) {
  change_preferences(model::ChangeDefaultContextNudge{30});
  add_context(id(1), "Zero");
  // Zero is a value of its own, not a missing one, so the answer must be 0 and not 15.
  change_context(id(1), model::ChangeContextNudge{0});
  add_context(id(2), "Own none");
  add_context(id(3), "Removed");
  // Set before the removal, so an answer of 45 would mean that the removed context is still
  // consulted.
  change_context(id(3), model::ChangeContextNudge{45});
  change_context(id(3), model::RemoveContext{});

  const struct {
    const char* what;
    std::optional<Uuid> context;
    std::uint32_t minutes;
  } cases[] = {
      {"default context's own", std::nullopt, 30},
      {"live context's own 0", id(1), 0},
      {"live context without its own", id(2), 15},
      {"removed context's own is ignored", id(3), 15},
      {"unknown id", id(9), 15},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ok(list().nudge_minutes(c.context)), c.minutes) << c.what;
  }
}

TEST_F(ListQueries, PinsOfItemsThatAreNotOpenAreKeptButNotReported) {
  add(id(1), "Open", "M");
  add(id(2), "Removed", "N");
  change(id(2), model::RemoveItem{});
  // Completed on another device: the pin stays stored.
  confirm_completed(id(3), "Done elsewhere", "P", kNow);
  // The last id has no item at all. Of these four pins only the first belongs to an open item.
  for (std::uint8_t n : {1, 2, 3, 9}) pin(id(n));

  EXPECT_EQ(ok(list().pinned_items()), (std::unordered_set<Uuid>{id(1)}));

  // Reopening is enough to bring the pin back; nothing pins the item again.
  change(id(3), model::ReopenItem{});
  EXPECT_EQ(ok(list().pinned_items()), (std::unordered_set<Uuid>{id(1), id(3)}));
  // All four pins are still stored, though only two are reported.
  EXPECT_EQ(pinned().size(), 4u);
}

// Ranks and times are set against each other so that a list sorted by the wrong key fails. Awake
// items go by rank, snoozed items by wake time, and completed items by latest completion first
// with undated ones last.
TEST_F(ListQueries, ItemListsKeepTheirOrders) {
  add(id(1), "B awake", "B");
  add(id(2), "A snoozed late", "A");
  // This item has the lowest rank of the snoozed ones but wakes last, at 12:00, so it must come
  // last.
  change(id(2), model::SnoozeItem{utc("2025-03-03T12:00:00Z")});
  add(id(3), "C snoozed soon", "C");
  change(id(3), model::SnoozeItem{utc("2025-03-03T11:00:00Z")});
  add(id(4), "D snoozed soon too", "D");
  change(id(4), model::SnoozeItem{utc("2025-03-03T11:00:00Z")});
  add(id(5), "E snoozed until now", "E");
  // A snooze ending exactly at now is over, so this item is awake.
  change(id(5), model::SnoozeItem{kNow});
  add(id(6), "F snoozed a nanosecond more", "F");
  // One nanosecond past now is still snoozed, which puts the line between awake and snoozed
  // exactly at now.
  change(id(6), model::SnoozeItem{Timestamp::from_unix(kNow.seconds(), 1)});
  // By rank these three would come out as "0", "a", "b". The expected order is the exact reverse,
  // so rank cannot be what sorts them.
  confirm_completed(id(7), "At 10", "a", utc("2025-03-03T10:00:00Z"));
  confirm_completed(id(8), "At 12", "b", utc("2025-03-03T12:00:00Z"));
  confirm_completed(id(9), "No time", "0", std::nullopt);

  EXPECT_EQ(titles(ok(list().awake_items_in(std::nullopt, kNow))),
            (std::vector<std::string>{"B awake", "E snoozed until now"}));
  EXPECT_EQ(titles(ok(list().snoozed_items_in(std::nullopt, kNow))),
            (std::vector<std::string>{"F snoozed a nanosecond more", "C snoozed soon",
                                      "D snoozed soon too", "A snoozed late"}));
  EXPECT_EQ(titles(ok(list().completed_items_in(std::nullopt))),
            (std::vector<std::string>{"At 12", "At 10", "No time"}));

  // The snapshot must agree with the single queries for the same context and time. For completed
  // items it is checked by number only.
  const model::Snapshot shown = snapshot();
  std::vector<Item> shown_items;
  for (const model::ShownItem& s : shown.items) shown_items.push_back(s.item);
  EXPECT_EQ(titles(shown_items), titles(ok(list().awake_items_in(std::nullopt, kNow))));
  EXPECT_EQ(titles(shown.snoozed), titles(ok(list().snoozed_items_in(std::nullopt, kNow))));
  EXPECT_EQ(shown.completed_count, 3u);
}

TEST_F(ListQueries, ItemsWakingBetweenTakesTheHalfOpenSpanAcrossContexts) {
  add_context(id(0xc1), "Work");
  const auto snoozed = [&](std::uint8_t n, const char* until, std::optional<Uuid> context) {
    // Ranks follow the number: 1 gives "B", 2 gives "C", 3 gives "D". Item 3 is nevertheless
    // expected before item 2, because it wakes five seconds earlier.
    add(id(n), "item " + std::to_string(n), std::string(1, static_cast<char>('A' + n)), context);
    change(id(n), model::SnoozeItem{utc(until)});
  };
  snoozed(1, "2025-03-03T10:00:00Z", std::nullopt);  // at from: already woke
  snoozed(2, "2025-03-03T10:00:10Z", std::nullopt);  // at to
  snoozed(3, "2025-03-03T10:00:05Z", id(0xc1));      // another context
  snoozed(4, "2025-03-03T10:00:06Z", std::nullopt);
  // Its wake time lies inside the span, so only the completion keeps it out. The removal of item 5
  // below works the same way.
  change(id(4), model::CompleteItem{});
  snoozed(5, "2025-03-03T10:00:07Z", std::nullopt);
  change(id(5), model::RemoveItem{});
  snoozed(6, "2025-03-03T10:00:11Z", std::nullopt);  // after to

  // Item 1 wakes at the excluded start and item 6 a second after the end. Item 2 wakes at the
  // included end, and item 3 counts although it is in another context.
  EXPECT_EQ(titles(ok(list().items_waking_between(utc("2025-03-03T10:00:00Z"),
                                                  utc("2025-03-03T10:00:10Z")))),
            (std::vector<std::string>{"item 3", "item 2"}));
}

TEST_F(ListQueries, SnapshotShowsTheActiveContextOnly) {
  add_context(id(0xc1), "Work");
  add(id(1), "Home open", "M");
  add(id(2), "Work open", "M", id(0xc1));
  confirm_completed(id(3), "Home done", "N", kNow);
  confirm_completed(id(4), "Work done 1", "N", kNow, id(0xc1));
  confirm_completed(id(5), "Work done 2", "P", kNow, id(0xc1));
  pin(id(2));
  // A switch with no end time stays in force until something replaces it.
  change_preferences(model::SwitchContext{id(0xc1), std::nullopt});

  const model::Snapshot shown = snapshot();
  EXPECT_EQ(shown.active_context_id, id(0xc1));
  EXPECT_TRUE(shown.switched_by_hand);
  ASSERT_EQ(shown.items.size(), 1u);
  EXPECT_EQ(shown.items[0].item.title, "Work open");
  EXPECT_TRUE(shown.items[0].pinned);
  // Two completed items are in the active context; the one in the default context is not counted.
  EXPECT_EQ(shown.completed_count, 2u);
  // Contexts are listed whether active or not, with the default one first.
  ASSERT_EQ(shown.contexts.size(), 2u);
  EXPECT_EQ(shown.contexts[0].id, std::nullopt);
  EXPECT_EQ(shown.contexts[1].id, id(0xc1));
}

TEST_F(ListQueries, ARemovedContextsItemsJoinTheDefaultContext) {
  add_context(id(0xc1), "Gone");
  add(id(1), "Stays", "M");
  // Rank "A" sorts before "M", so this item must come first once both share the default context.
  // Appending moved items at the end would fail.
  add(id(2), "Moved by removal", "A", id(0xc1));
  change_preferences(model::SwitchContext{id(0xc1), std::nullopt});
  change_context(id(0xc1), model::RemoveContext{});

  const model::Snapshot shown = snapshot();
  EXPECT_EQ(shown.active_context_id, std::nullopt);  // never the removed one
  EXPECT_TRUE(shown.switched_by_hand);               // the switch is still unexpired
  ASSERT_EQ(shown.items.size(), 2u);
  EXPECT_EQ(shown.items[0].item.title, "Moved by removal");
  EXPECT_EQ(shown.items[0].item.context_id, id(0xc1));  // its own value is kept
  EXPECT_EQ(shown.contexts.size(), 1u);
}

// The same instant is read in two zones, then a switch by hand is laid over the schedule to find
// the moment it ends.
TEST_F(ListQueries, SchedulesDecideOnTheGivenZonesClockOnceASwitchExpires) {
  add_context(id(0xc1), "Work");
  // Monday 09:00 to 17:00 local.
  change_context(id(0xc1), model::ScheduleContext{{schedule::Window{{1}, "09:00", "17:00"}}});
  // 08:30 UTC is 09:30 an hour east of UTC.
  const Timestamp now = utc("2025-03-03T08:30:00Z");
  // The offset is in seconds, so 3600 is one hour.
  const FixedOffsetZone east(3600);

  // In UTC it is 08:30, before the window opens at 09:00, so the default context is active.
  EXPECT_EQ(ok(list().active_context(now, kUtc)), std::nullopt);
  EXPECT_EQ(ok(list().active_context(now, east)), id(0xc1));

  // A switch to the default context that ends exactly now has expired.
  change_preferences(model::SwitchContext{std::nullopt, now});
  const model::Snapshot expired = snapshot(now, east);
  EXPECT_FALSE(expired.switched_by_hand);
  EXPECT_EQ(expired.active_context_id, id(0xc1));

  // One second earlier it was in force.
  const Timestamp before = now.plus_seconds(-1);
  const model::Snapshot in_force = snapshot(before, east);
  EXPECT_TRUE(in_force.switched_by_hand);
  EXPECT_EQ(in_force.active_context_id, std::nullopt);
}

TEST_F(ListQueries, SnapshotCarriesPreferencesAndThisComputersSettings) {
  change_preferences(model::ChangeNudgeInterval{25});
  change_preferences(model::ChangeNudgeSound{false});
  // Counted after the two preference changes, which do queue commands, so that later writes can be
  // compared with it.
  const std::size_t queued = pending_count();
  ASSERT_TRUE(list().set_new_items(model::NewItems{model::Placement::Top, true}).ok());
  EXPECT_EQ(pending_count(), queued);  // a setting of this computer, not a change

  EXPECT_EQ(ok(list().new_items()), (model::NewItems{model::Placement::Top, true}));
  const model::Snapshot shown = snapshot();
  EXPECT_EQ(shown.new_items, (model::NewItems{model::Placement::Top, true}));
  EXPECT_EQ(shown.default_nudge_minutes, 25u);
  EXPECT_FALSE(shown.nudge_sound);

  model::Usage usage;
  usage.share = false;
  usage.last_day_used = Date{2025, 3, 3};
  usage.last_version = "1.2.3";
  // Read before the first write: usage that was never stored comes back as the default value.
  EXPECT_EQ(ok(list().usage()), model::Usage{});
  ASSERT_TRUE(list().set_usage(usage).ok());
  EXPECT_EQ(ok(list().usage()), usage);
  EXPECT_EQ(pending_count(), queued);
}

// Breaks the stored data behind the facade's back, so the next read has to build the state from a
// row it cannot parse.
TEST_F(ListQueries, AnUnreadableListFailsEveryQueryWithItsError) {
  exec("INSERT INTO pending_commands (id, target_id, target_kind, change, queued_at) VALUES "
       "('00000000-0000-4000-8000-000000000001', '00000000-0000-4000-8000-000000000002', "
       "'item', 'not json', '2025-03-03T09:00:00+00:00')");
  // A generic lambda, because the queries return results of different types. It checks for failure
  // first, since error() is meant for failed results.
  const auto corrupt = [](const auto& result) {
    return !result.ok() && result.error().kind() == model::Error::Kind::Corrupt;
  };
  EXPECT_TRUE(corrupt(list().snapshot(kNow, kUtc)));
  EXPECT_TRUE(corrupt(list().active_context(kNow, kUtc)));
  EXPECT_TRUE(corrupt(list().pinned_items()));
  EXPECT_TRUE(corrupt(list().contexts()));
  // The span is empty, yet the query must fail rather than return an empty list, because the state
  // is needed before the span is looked at.
  EXPECT_TRUE(corrupt(list().items_waking_between(kNow, kNow)));
  EXPECT_TRUE(corrupt(list().export_markdown(kUtc)));
  // The settings of this computer do not depend on the list.
  EXPECT_TRUE(list().new_items().ok());
}

}  // namespace
}  // namespace tovlane
