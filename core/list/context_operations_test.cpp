/*
 * Runs the context and nudge operations against the fixture's list and checks two things: which
 * commands end up pending, and what the list shows once they are applied on top of the confirmed
 * rows. The helpers create contexts through the list or plant confirmed rows beneath it, then read
 * copies of the result back. The later tests cover calls that must leave the pending count alone,
 * either because nothing would change or because the input is refused, and the order in which
 * errors are reported.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/list/testing/facade_fixture.h"

namespace tovlane {
namespace {

using testing::FacadeTest;

// A well-formed id that no test gives to a context. The parse result is dereferenced at once, so
// the text has to stay a valid UUID.
const Uuid kUnknown = *Uuid::parse("00000000-0000-4000-8000-00000000abcd");

class ContextOperationsTest : public FacadeTest {
 protected:
  // Uses EXPECT because the ASSERT macros need a function that returns void. On failure the test
  // carries on with a default id.
  Uuid create(const std::string& name) {
    auto id = list().create_context(name);
    EXPECT_TRUE(id.ok()) << id.error();
    return id.ok() ? *id : Uuid();
  }
  // Returns a copy, since the visible state it is read from ends with this call. An unknown or
  // removed id fails the test.
  model::Context context(const Uuid& id) {
    auto visible = list().visible();
    EXPECT_TRUE(visible.ok());
    auto live = visible->live_context(id);
    EXPECT_TRUE(live.ok());
    return live.ok() ? *live : model::Context();
  }
  model::Preferences preferences() {
    auto visible = list().visible();
    EXPECT_TRUE(visible.ok());
    return visible.ok() ? visible->preferences : model::Preferences();
  }
  // Writes a confirmed row directly and so skips the colour choice, the limit and the pending
  // queue. That lets a test repeat a colour or start with a removed context without changing
  // pending_count().
  void plant_context(const std::string& colour, bool removed = false) {
    model::Context row;
    row.id = Uuid::random(*random_);
    row.name = colour;
    row.colour = colour;
    row.removed = removed;
    row.version = 1;
    insert_confirmed_context(row);
  }
};

TEST_F(ContextOperationsTest, CreateTakesTheFirstFreeColour) {
  const Uuid first = create("  Work ");
  EXPECT_EQ(context(first).name, "Work");
  EXPECT_EQ(context(first).colour, "sky");  // orange is the default context's
  EXPECT_EQ(context(create("Gym")).colour, "emerald");  // the first is pending, yet seen
  // The front is the oldest command, the one from the first create. It carries the trimmed name
  // and the colour already chosen, not the raw input.
  const model::PendingCommand command = pending().front();
  EXPECT_EQ(command.target, model::CommandTarget::context(first));
  EXPECT_EQ(command.change, model::Change(model::CreateContext{"Work", "sky"}));
}

TEST_F(ContextOperationsTest, ColoursGoRoundOnceAllAreUsed) {
  // With orange taken by the default context, these rows leave violet as the first free colour.
  plant_context("sky");
  plant_context("emerald");
  plant_context("emerald", /*removed=*/true);  // removed ones use no colour
  EXPECT_EQ(context(create("third")).colour, "violet");
  // Over the palette: rose, amber, slate, then with all seven in use
  // (n + 1) mod 7 from n live contexts: 6 -> orange, 7 -> sky, 8 -> emerald.
  const char* expected[] = {"rose", "amber", "slate", "orange", "sky", "emerald", "violet"};
  // Each pass leaves its context behind, so the next one starts with one more. The first pass
  // begins with 3 live contexts and the last with 9, where (9 + 1) mod 7 = 3 gives violet.
  for (const char* colour : expected) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(context(create("next")).colour, colour);
  }
}

TEST_F(ContextOperationsTest, AtMost50LiveContexts) {
  exec("BEGIN");
  // These make 49 live rows and one removed row, 50 in all. If removed rows counted, the create
  // below would already be refused.
  for (int i = 0; i < 49; ++i) plant_context("slate");
  plant_context("slate", /*removed=*/true);
  exec("COMMIT");
  create("the 50th");
  auto refused = list().create_context("one too many");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "the list has at most 50 contexts; remove one to add another");
  // The one command is the 50th context's. Planted rows add none, and neither does the refused
  // create.
  EXPECT_EQ(pending_count(), 1u);
}

TEST_F(ContextOperationsTest, DefaultContextEditsGoToThePreferences) {
  // Each value differs from the current one, or the call would succeed without recording anything.
  // 1440 is the highest interval allowed.
  ASSERT_TRUE(list().rename_context(std::nullopt, " Life ").ok());
  ASSERT_TRUE(list().recolour_context(std::nullopt, "rose").ok());
  ASSERT_TRUE(list().set_context_nudge(std::nullopt, 1440u).ok());
  // This loop would also pass with nothing pending; the values checked after it show that the
  // edits were recorded.
  for (const model::PendingCommand& command : pending()) {
    EXPECT_EQ(command.target, model::CommandTarget::preferences());
  }
  const model::Preferences now = preferences();
  EXPECT_EQ(now.default_context_name, "Life");
  EXPECT_EQ(now.default_context_colour, "rose");
  EXPECT_EQ(now.default_context_nudge_minutes, 1440u);
}

TEST_F(ContextOperationsTest, ContextEditsGoToTheContext) {
  const Uuid id = create("Work");
  ASSERT_TRUE(list().rename_context(id, "Office").ok());
  ASSERT_TRUE(list().recolour_context(id, "slate").ok());
  // Here 0 is a stored value, not the absence of one.
  ASSERT_TRUE(list().set_context_nudge(id, 0u).ok());
  // The days are given unsorted and with a repeat on purpose: {3, 1, 1} must come back as {1, 3}.
  ASSERT_TRUE(list().schedule_context(id, {{{3, 1, 1}, "09:00", "17:00"}}).ok());
  // The create command is among these too, and it has the same target as the edits.
  for (const model::PendingCommand& command : pending()) {
    EXPECT_EQ(command.target, model::CommandTarget::context(id));
  }
  const model::Context now = context(id);
  EXPECT_EQ(now.name, "Office");
  EXPECT_EQ(now.colour, "slate");
  EXPECT_EQ(now.nudge_minutes, 0u);
  ASSERT_EQ(now.schedule.size(), 1u);
  EXPECT_EQ(now.schedule[0].days, (std::vector<std::uint8_t>{1, 3}));
}

TEST_F(ContextOperationsTest, RemoveKeepsTheItemsAndTheirPins) {
  const Uuid id = create("Work");
  auto item = list().add("task", std::nullopt, true, id);
  ASSERT_TRUE(item.ok());
  ASSERT_TRUE(list().pin(*item).ok());
  ASSERT_TRUE(list().remove_context(id).ok());
  EXPECT_TRUE(is_pinned(*item));
  auto visible = list().visible();
  ASSERT_TRUE(visible.ok());
  // The item still names the removed context, yet the next check finds it among the default
  // context's open items. Where an item counts is worked out on reading, not written into it.
  EXPECT_EQ(visible->items.at(*item).context_id, id);
  EXPECT_EQ(visible->open_items_in(std::nullopt).size(), 1u);
  auto again = list().remove_context(id);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), "context " + id.to_string() + " does not exist");
}

TEST_F(ContextOperationsTest, FollowScheduleClearsEvenAnExpiredSwitch) {
  // With no switch set there is nothing to clear, so no command is recorded.
  ASSERT_TRUE(list().follow_schedule().ok());
  EXPECT_EQ(pending_count(), 0u);
  // The switch is enqueued directly so that its end can lie one second after the Unix epoch, long
  // past. The two commands counted below are this one and the clearing one.
  ASSERT_TRUE(list()
                  .enqueue(model::CommandTarget::preferences(),
                           model::SwitchContext{std::nullopt, Timestamp::from_unix(1)})
                  .ok());
  ASSERT_TRUE(list().follow_schedule().ok());
  EXPECT_EQ(pending_count(), 2u);
  EXPECT_EQ(preferences().context_switch, std::nullopt);
}

TEST_F(ContextOperationsTest, NudgeIntervalAndSound) {
  // Both values differ from the starting ones, 15 minutes and sound on, so each call makes a real
  // change. 0 is the lowest interval.
  ASSERT_TRUE(list().set_nudge_interval(0).ok());
  ASSERT_TRUE(list().set_nudge_sound(false).ok());
  EXPECT_EQ(preferences().nudge_minutes, 0u);
  EXPECT_FALSE(preferences().nudge_sound);
}

TEST_F(ContextOperationsTest, NothingToChangeRecordsNothing) {
  const Uuid id = create("Work");
  ASSERT_TRUE(list().schedule_context(id, {{{1, 2}, "09:00", "17:00"}}).ok());
  // The cases rely on the starting preferences, Home, orange, 15 minutes and sound on, and on sky
  // being the first colour given out. The lambdas capture id by reference and run while it is
  // still in scope.
  const std::vector<std::pair<const char*, std::function<Tovlane::Done()>>> cases = {
      {"rename the default context to its name",
       [&] { return list().rename_context(std::nullopt, " Home"); }},
      {"rename a context to its name with a space in front",
       [&] { return list().rename_context(id, " Work"); }},
      {"recolour the default context to its colour",
       [&] { return list().recolour_context(std::nullopt, "orange"); }},
      {"recolour a context to its colour", [&] { return list().recolour_context(id, "sky"); }},
      {"the same schedule, days unsorted and repeated",
       [&] { return list().schedule_context(id, {{{2, 1, 2}, "09:00", "17:00"}}); }},
      {"clear an absent default nudge",
       [&] { return list().set_context_nudge(std::nullopt, std::nullopt); }},
      {"clear an absent context nudge", [&] { return list().set_context_nudge(id, std::nullopt); }},
      {"the current nudge interval", [&] { return list().set_nudge_interval(15); }},
      {"the current nudge sound", [&] { return list().set_nudge_sound(true); }},
      {"follow the schedule without a switch", [&] { return list().follow_schedule(); }},
  };
  // Taken after the create and the first schedule, so those two commands are already counted.
  const std::size_t before = pending_count();
  for (const auto& [name, operation] : cases) {
    SCOPED_TRACE(name);
    auto result = operation();
    EXPECT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(pending_count(), before);
  }
  // The same windows in another order are a change.
  ASSERT_TRUE(list()
                  .schedule_context(id, {{{1}, "18:00", "20:00"}, {{1, 2}, "09:00", "17:00"}})
                  .ok());
  ASSERT_TRUE(list()
                  .schedule_context(id, {{{1, 2}, "09:00", "17:00"}, {{1}, "18:00", "20:00"}})
                  .ok());
  EXPECT_EQ(pending_count(), before + 2);
}

TEST_F(ContextOperationsTest, ErrorsCarryTheirTextsAndComeInOrder) {
  // The removal is still pending here, and that is enough for the context to count as gone.
  const Uuid removed = create("Gone");
  ASSERT_TRUE(list().remove_context(removed).ok());
  const std::string name_error = "a context needs a name of 1 to 40 characters";
  const std::string interval_error = "a nudge interval is 0 to 1440 minutes";
  const std::string gone = "context " + removed.to_string() + " does not exist";
  // Several cases pair a bad argument with an unknown context. They expect the argument's error,
  // which pins down that arguments are checked before the context is looked up. The cases with a
  // valid argument and a removed context reach the lookup and get its error.
  const std::vector<std::tuple<const char*, std::function<std::optional<model::Error>()>,
                               std::string>>
      cases = {
          {"blank name", [&] { return list().create_context("   ").error(); }, name_error},
          {"41 characters", [&] { return list().create_context(std::string(41, 'n')).error(); },
           name_error},
          {"rename an unknown context to a blank name",
           [&] { return list().rename_context(kUnknown, "").error(); }, name_error},
          {"rename a removed context", [&] { return list().rename_context(removed, "x").error(); },
           gone},
          {"recolour an unknown context with a bad colour",
           [&] { return list().recolour_context(kUnknown, "Orange").error(); },
           "a colour is one of orange, sky, emerald, violet, rose, amber, slate"},
          {"recolour a removed context",
           [&] { return list().recolour_context(removed, "sky").error(); }, gone},
          {"an invalid schedule for an unknown context",
           [&] { return list().schedule_context(kUnknown, {{{8}, "09:00", "17:00"}}).error(); },
           "a schedule has at most 14 windows, each with days 1 to 7 and different HH:MM start "
           "and end times"},
          {"schedule a removed context",
           [&] { return list().schedule_context(removed, {}).error(); }, gone},
          {"1441 minutes for an unknown context",
           [&] { return list().set_context_nudge(kUnknown, 1441u).error(); }, interval_error},
          {"nudge of a removed context",
           [&] { return list().set_context_nudge(removed, 5u).error(); }, gone},
          {"remove a removed context", [&] { return list().remove_context(removed).error(); },
           gone},
          {"1441 list-wide minutes", [&] { return list().set_nudge_interval(1441).error(); },
           interval_error},
      };
  const std::size_t before = pending_count();
  for (const auto& [name, operation, message] : cases) {
    SCOPED_TRACE(name);
    std::optional<model::Error> error = operation();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), message);
  }
  // None of the refused calls left a command behind; the create and the removal above are still
  // the only ones.
  EXPECT_EQ(pending_count(), before);
}

}  // namespace
}  // namespace tovlane
