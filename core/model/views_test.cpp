/*
 * Pins down the exact JSON text of the view records, including key order, nulls and escapes. The
 * smaller records are checked against literal text first, and the full snapshot test then builds
 * its expected text from their serialize results. A change to an item's or context's form
 * therefore fails in its own test, while the snapshot test watches how the parts are put together.
 */
#include "core/model/views.h"

#include <gtest/gtest.h>

#include <string>

#include "core/model/records_json.h"

namespace tovlane::model {
namespace {

// The result is dereferenced unchecked, so the text must be a valid UUID.
Uuid parse_id(const char* text) { return *Uuid::parse(text); }

TEST(Views, AnEmptyListGivesTheSnapshotTextExactly) {
  // Apart from the contexts list, every field keeps its initial value, so this also fixes the
  // struct's defaults, such as 15 minutes and sound on.
  Snapshot snapshot;
  snapshot.contexts = {ContextView::of_default(Preferences::defaults())};
  EXPECT_EQ(serialize(snapshot),
            "{\"items\":[],\"snoozed\":[],\"completedCount\":0,\"contexts\":[{\"id\":null,\"name\":"
            "\"Home\",\"colour\":\"orange\",\"schedule\":[],\"nudgeMinutes\":null}],"
            "\"activeContextId\":null,\"switchedByHand\":false,\"defaultNudgeMinutes\":15,"
            "\"nudgeSound\":true,\"newItems\":{\"placement\":\"bottom\",\"pinned\":false}}");
}

TEST(Views, ShownItemIsTheItemsOwnObjectFollowedByPinned) {
  Item item;
  item.id = parse_id("5d2f0a3e-1111-4222-8333-444455556666");
  item.context_id = parse_id("00000000-0000-0000-0000-0000000000aa");  // may name a removed context
  // The quotes in the title show that escapes pass through the raw splice once and are not escaped
  // again.
  item.title = "Say \"hi\"";
  item.rank = "M";
  // This time has a fraction and the note's has none; the expected text keeps .250 in one and adds
  // no zeros to the other.
  item.snoozed_until = *Timestamp::parse_rfc3339("2025-03-01T08:30:00.250Z");
  item.notes = {Note{parse_id("00000000-0000-0000-0000-000000000001"), "n",
                     *Timestamp::parse_rfc3339("2025-03-01T08:30:00Z")}};
  item.actions = {Action{parse_id("00000000-0000-0000-0000-000000000002"), "a", "V", true}};

  const std::string item_text = serialize(item);
  // The closing brace is left off so that each check below can add its own ending. Fields not set
  // above appear with their defaults: a null description, status open and version -1.
  const std::string expected_item =
      "{\"id\":\"5d2f0a3e-1111-4222-8333-444455556666\","
      "\"contextId\":\"00000000-0000-0000-0000-0000000000aa\",\"title\":\"Say \\\"hi\\\"\","
      "\"description\":null,\"rank\":\"M\",\"status\":\"open\","
      "\"snoozedUntil\":\"2025-03-01T08:30:00.250Z\","
      "\"notes\":[{\"id\":\"00000000-0000-0000-0000-000000000001\",\"text\":\"n\","
      "\"addedAt\":\"2025-03-01T08:30:00Z\"}],"
      "\"actions\":[{\"id\":\"00000000-0000-0000-0000-000000000002\",\"text\":\"a\","
      "\"rank\":\"V\",\"done\":true}],\"completedAt\":null,\"removed\":false,\"version\":-1";
  // This stops the test on a mismatch, since the two checks after it would only fail again for the
  // same reason.
  ASSERT_EQ(item_text, expected_item + "}");
  EXPECT_EQ(serialize(ShownItem{item, true}), expected_item + ",\"pinned\":true}");
  EXPECT_EQ(serialize(ShownItem{item, false}), expected_item + ",\"pinned\":false}");
}

TEST(Views, ContextViewOfAContextCarriesItsOwnValues) {
  Context context;
  context.id = parse_id("00000000-0000-0000-0000-0000000000bb");
  context.name = "Work";
  context.colour = "sky";
  context.schedule = {schedule::Window{{1, 2}, "09:00", "17:30"}};
  // Zero is a value of its own and must be written as 0, not as the null of an absent setting.
  context.nudge_minutes = 0;
  EXPECT_EQ(serialize(ContextView::of(context)),
            "{\"id\":\"00000000-0000-0000-0000-0000000000bb\",\"name\":\"Work\",\"colour\":\"sky\","
            "\"schedule\":[{\"days\":[1,2],\"start\":\"09:00\",\"end\":\"17:30\"}],"
            "\"nudgeMinutes\":0}");

  Preferences preferences;
  preferences.default_context_name = "Flat";
  preferences.default_context_colour = "rose";
  // This is the largest 32-bit unsigned value; passing through a signed 32-bit type would change
  // it.
  preferences.default_context_nudge_minutes = 4294967295u;
  EXPECT_EQ(serialize(ContextView::of_default(preferences)),
            "{\"id\":null,\"name\":\"Flat\",\"colour\":\"rose\",\"schedule\":[],"
            "\"nudgeMinutes\":4294967295}");
}

TEST(Views, SnapshotWritesEveryPartInItsOwnForm) {
  Item awake;
  awake.id = parse_id("00000000-0000-0000-0000-000000000001");
  awake.title = "awake";
  awake.rank = "A";
  // The copy is taken before the snooze time is set, so `awake` stays without one.
  Item asleep = awake;
  asleep.id = parse_id("00000000-0000-0000-0000-000000000002");
  asleep.title = "asleep";
  asleep.snoozed_until = *Timestamp::parse_rfc3339("2025-03-02T00:00:00Z");

  Snapshot snapshot;
  snapshot.items = {ShownItem{awake, true}};
  snapshot.snoozed = {asleep};
  snapshot.completed_count = 3;
  snapshot.contexts = {ContextView::of_default(Preferences::defaults())};
  // No listed context has this id. Writing a snapshot does not check it against the list.
  snapshot.active_context_id = parse_id("00000000-0000-0000-0000-0000000000cc");
  // These settings are the opposite of the defaults, so a field that was left out or not read from
  // the snapshot would show in the text.
  snapshot.switched_by_hand = true;
  snapshot.default_nudge_minutes = 0;
  snapshot.nudge_sound = false;
  snapshot.new_items = NewItems{Placement::Top, true};

  EXPECT_EQ(serialize(snapshot),
            "{\"items\":[" + serialize(ShownItem{awake, true}) + "],\"snoozed\":[" +
                serialize(asleep) + "],\"completedCount\":3,\"contexts\":[" +
                serialize(snapshot.contexts[0]) +
                "],\"activeContextId\":\"00000000-0000-0000-0000-0000000000cc\","
                "\"switchedByHand\":true,\"defaultNudgeMinutes\":0,\"nudgeSound\":false,"
                "\"newItems\":{\"placement\":\"top\",\"pinned\":true}}");
}

}  // namespace
}  // namespace tovlane::model
