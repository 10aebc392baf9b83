/*
 * Computes the state that follows from one change by visiting the change variant with a set of
 * lambdas that edit a copy of the record. replay_item and replay_context first choose between
 * creating a record, leaving a tombstone alone and calling the matching apply; replay_preferences
 * has no such cases and visits directly. No state is kept between calls, so a caller replays a
 * queue by feeding each result into the next call.
 */
#include "core/model/replay.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "core/base/overloaded.h"
#include "core/model/ordering.h"

namespace tovlane::model {
namespace {

// Gives the first action with the id, or null. The pointer leads into item.actions, so it must not
// be used after the vector grows or is sorted.
Action* find_action(Item& item, const Uuid& action_id) {
  auto found = std::find_if(item.actions.begin(), item.actions.end(),
                            [&](const Action& action) { return action.id == action_id; });
  return found == item.actions.end() ? nullptr : &*found;
}

bool has_note(const Item& item, const Uuid& note_id) {
  return std::any_of(item.notes.begin(), item.notes.end(),
                     [&](const Note& note) { return note.id == note_id; });
}

Item created_item(const Uuid& id, const AddItem& add) {
  Item item;
  item.id = id;
  item.context_id = add.context_id;
  item.title = add.title;
  item.description = add.description;
  item.rank = add.rank;
  return item;  // open, awake, no notes or actions, not removed, unconfirmed
}

// The effect of a change on a live item; changes of other targets do nothing.
void apply(Item& item, const Change& change) {
  // An exact handler wins over the generic lambda at the end, which takes the remaining kinds. A
  // new kind of item change therefore compiles without a handler and does nothing.
  std::visit(
      Overloaded{
          [](const AddItem&) {},
          [&](const RetitleItem& c) { item.title = c.title; },
          [&](const DescribeItem& c) { item.description = c.description; },
          [&](const ReprioritiseItem& c) { item.rank = c.rank; },
          // The completion time is stamped by whoever completes the item.
          [&](const CompleteItem&) { item.status = Status::Completed; },
          [&](const ReopenItem&) {
            item.status = Status::Open;
            // Without this an open item would still carry the time of its earlier completion.
            item.completed_at.reset();
          },
          [&](const RemoveItem&) { item.removed = true; },
          [&](const MoveItemToContext& c) {
            item.context_id = c.context_id;
            item.rank = c.rank;
          },
          [&](const SnoozeItem& c) { item.snoozed_until = c.until; },
          [&](const UnsnoozeItem&) { item.snoozed_until.reset(); },
          [&](const AddNote& c) {
            // The id alone decides: a repeated note is dropped even if its text or time differs,
            // so a second replay cannot add it twice.
            if (!has_note(item, c.note_id)) item.notes.push_back(Note{c.note_id, c.text, c.added_at});
          },
          [&](const AddAction& c) {
            // An action already present keeps its text, rank and done flag.
            if (find_action(item, c.action_id)) return;
            item.actions.push_back(Action{c.action_id, c.text, c.rank, false});
            sort_actions(item.actions);
          },
          [&](const RenameAction& c) {
            if (Action* action = find_action(item, c.action_id)) action->text = c.text;
          },
          [&](const CompleteAction& c) {
            if (Action* action = find_action(item, c.action_id)) action->done = true;
          },
          [&](const ReopenAction& c) {
            if (Action* action = find_action(item, c.action_id)) action->done = false;
          },
          [&](const MoveAction& c) {
            // The rank is set before sorting, because sorting moves the elements and could leave
            // the pointer on another action. With ranks A and C, moving the first to D puts it
            // last. The sort runs even if the id is unknown.
            if (Action* action = find_action(item, c.action_id)) action->rank = c.rank;
            sort_actions(item.actions);
          },
          [&](const RemoveAction& c) {
            // Removes every match, while the handlers above act on the first one only.
            std::erase_if(item.actions, [&](const Action& action) { return action.id == c.action_id; });
          },
          [](const auto&) {},
      },
      change);
}

void apply(Context& context, const Change& change) {
  std::visit(Overloaded{
                 [&](const RenameContext& c) { context.name = c.name; },
                 [&](const RecolourContext& c) { context.colour = c.colour; },
                 [&](const ScheduleContext& c) { context.schedule = c.schedule; },
                 [&](const ChangeContextNudge& c) { context.nudge_minutes = c.nudge_minutes; },
                 [&](const RemoveContext&) { context.removed = true; },
                 [](const auto&) {},
             },
             change);
}

}  // namespace

std::optional<Item> replay_item(std::optional<Item> existing, const Uuid& id, const Change& change) {
  if (!existing) {
    // Replayed on the item it created, AddItem reaches the empty handler in apply instead, so
    // later edits are not reset.
    if (const auto* add = std::get_if<AddItem>(&change)) return created_item(id, *add);
    return std::nullopt;
  }
  // A removed item skips apply altogether, so not even ReopenItem can bring it back.
  if (!existing->removed) apply(*existing, change);
  return existing;
}

std::optional<Context> replay_context(std::optional<Context> existing, const Uuid& id,
                                      const Change& change) {
  if (!existing) {
    const auto* create = std::get_if<CreateContext>(&change);
    if (!create) return std::nullopt;
    Context context;
    context.id = id;
    context.name = create->name;
    context.colour = create->colour;
    return context;  // no schedule, no own nudges, unconfirmed, live
  }
  // A CreateContext for an existing context ends in the generic lambda of apply and changes
  // nothing.
  if (!existing->removed) apply(*existing, change);
  return existing;
}

Preferences replay_preferences(Preferences preferences, const Change& change) {
  std::visit(Overloaded{
                 [&](const RenameDefaultContext& c) { preferences.default_context_name = c.name; },
                 [&](const RecolourDefaultContext& c) {
                   preferences.default_context_colour = c.colour;
                 },
                 [&](const ChangeDefaultContextNudge& c) {
                   preferences.default_context_nudge_minutes = c.nudge_minutes;
                 },
                 [&](const ChangeNudgeInterval& c) { preferences.nudge_minutes = c.nudge_minutes; },
                 [&](const ChangeNudgeSound& c) { preferences.nudge_sound = c.sound; },
                 [&](const SwitchContext& c) {
                   // The switch is replaced as a whole. With neither a context nor an end time it
                   // is still a present ContextSwitch, distinct from the reset below.
                   preferences.context_switch = ContextSwitch{c.context_id, c.until};
                 },
                 [&](const ClearContextSwitch&) { preferences.context_switch.reset(); },
                 [](const auto&) {},
             },
             change);
  return preferences;
}

}  // namespace tovlane::model
