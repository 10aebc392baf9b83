/*
 * Turns page requests about items, their notes and actions, contexts and nudge preferences into
 * facade calls made under the `Lists` lock. Most functions wrap one call in a lambda and give it
 * to `change`, which converts the outcome with `reply_of` and runs the whole through
 * `list_change`. `add_item` uses `list_change_knowing_nudges` instead, because the state it reads
 * to place the item also yields the nudge settings. The lambdas capture arguments by reference, so
 * they depend on being run before the command returns.
 */
#include "desktop/commands/list_commands.h"

#include "core/list/local_zone.h"
#include "core/list/visible_queries.h"
#include "desktop/commands/list_change.h"

namespace tovlane::desktop::commands {

namespace {

using Reply = Expected<JsonText, model::Error>;

// A facade operation's outcome as the command's reply: null, or a new id.
Reply reply_of(const Expected<Unit, model::Error>& done) {
  // The error is wrapped again because `Reply` carries a different value type; the error itself
  // passes through as it is.
  if (!done.ok()) return fail(done.error());
  return JsonText::null();
}
// Overload resolution picks this one when the facade call yields a `Uuid`. Changing a facade
// method's result between `Unit` and `Uuid` therefore changes what the page receives, with no edit
// to the command.
Reply reply_of(const Expected<Uuid, model::Error>& id) {
  if (!id.ok()) return fail(id.error());
  return JsonText::of(id->to_string());
}

// The list-change form around one facade call.
template <class F>
CommandResult change(App& app, Lists& lists, F operation, std::optional<UsageKind> usage_event = std::nullopt) {
  // `operation` lives in this call's frame and is held by reference, so the wrapper must not be
  // kept beyond `list_change`. The usage event goes along separately because it is recorded only
  // after success.
  return list_change(app, lists, [&operation](ListFacade& list) { return reply_of(operation(list)); },
                     usage_event);
}

}  // namespace

CommandResult add_item(App& app, Lists& lists, const std::string& title, const OptionalText& description) {
  return list_change_knowing_nudges(app, lists, [&](ListFacade& list, KnownNudges& nudges) -> Reply {
    // One read of the contexts and preferences gives the active context and
    // the nudge settings: adding an item changes neither.
    auto visible = list.visible_settings();
    // A failed read ends the operation here, before an item is added.
    TOVLANE_TRY(visible);
    // One instant and one zone serve both the choice of context and the nudge settings. With two
    // readings, a schedule boundary passing in between could put the item in one context and take
    // the nudges from another.
    const Timestamp at = now();
    const SystemLocalZone zone;
    auto id = list.add_new(title, description, queries::active_context(*visible, at, zone));
    TOVLANE_TRY(id);
    // Filled only once the item has been added. Giving the outer optional a value marks the
    // settings as known, which spares the list-change form from working them out again.
    nudges = nudge_settings(*visible, at, zone);
    return JsonText::of(id->to_string());
  });
}

CommandResult retitle_item(App& app, Lists& lists, const Uuid& id, const std::string& title) {
  return change(app, lists, [&](ListFacade& list) { return list.retitle(id, title); });
}

CommandResult describe_item(App& app, Lists& lists, const Uuid& id, const OptionalText& description) {
  return change(app, lists, [&](ListFacade& list) { return list.describe(id, description); });
}

// The time is read inside the lambda, when the move is carried out, so a wait for the lock cannot
// make it stale.
CommandResult move_item(App& app, Lists& lists, const Uuid& id, std::uint64_t index) {
  return change(app, lists, [&](ListFacade& list) { return list.move_to(id, index, now()); });
}

CommandResult move_item_to_context(App& app, Lists& lists, const Uuid& id, const OptionalId& context) {
  return change(app, lists, [&](ListFacade& list) { return list.move_to_context(id, context); });
}

// The usage event belongs to snoozing alone: `unsnooze_item` passes none, so ending a snooze is
// not counted.
CommandResult snooze_item(App& app, Lists& lists, const Uuid& id, Timestamp until) {
  return change(app, lists, [&](ListFacade& list) { return list.snooze(id, until); }, UsageKind::ItemSnoozed);
}

CommandResult unsnooze_item(App& app, Lists& lists, const Uuid& id) {
  return change(app, lists, [&](ListFacade& list) { return list.unsnooze(id); });
}

// The page sends the state it wants, not a toggle, so repeating a request with `pinned` true asks
// for a pin again and never for an unpin.
CommandResult pin_item(App& app, Lists& lists, const Uuid& id, bool pinned) {
  return change(app, lists, [&](ListFacade& list) { return pinned ? list.pin(id) : list.unpin(id); });
}

CommandResult complete_item(App& app, Lists& lists, const Uuid& id) {
  return change(app, lists, [&](ListFacade& list) { return list.complete(id); });
}

CommandResult reopen_item(App& app, Lists& lists, const Uuid& id) {
  return change(app, lists, [&](ListFacade& list) { return list.reopen(id); });
}

CommandResult remove_item(App& app, Lists& lists, const Uuid& id) {
  return change(app, lists, [&](ListFacade& list) { return list.remove(id); });
}

CommandResult add_note(App& app, Lists& lists, const Uuid& id, const std::string& text) {
  // The note's own id stays with the host: the reply is null.
  return change(
      app, lists,
      [&](ListFacade& list) -> Expected<Unit, model::Error> {
        // Returning `Unit` in place of the note's result selects the `reply_of` overload that
        // answers null. The lambda spells out its return type because the error path and the
        // success path return different types.
        auto note = list.add_note(id, text, now());
        TOVLANE_TRY(note);
        return Unit{};
      },
      UsageKind::NoteAdded);
}

CommandResult add_action(App& app, Lists& lists, const Uuid& id, const std::string& text) {
  return change(app, lists, [&](ListFacade& list) { return list.add_action(id, text); });
}

// Unlike `add_action`, this one records a usage event, so the two are not interchangeable even
// where their effect on the list looks alike.
CommandResult add_next_action(App& app, Lists& lists, const Uuid& id, const std::string& text) {
  return change(app, lists, [&](ListFacade& list) { return list.add_next_action(id, text); },
                UsageKind::NextActionAdded);
}

CommandResult rename_action(App& app, Lists& lists, const Uuid& id, const Uuid& action, const std::string& text) {
  return change(app, lists, [&](ListFacade& list) { return list.rename_action(id, action, text); });
}

CommandResult set_action_done(App& app, Lists& lists, const Uuid& id, const Uuid& action, bool done) {
  return change(app, lists, [&](ListFacade& list) { return list.set_action_done(id, action, done); });
}

CommandResult move_action(App& app, Lists& lists, const Uuid& id, const Uuid& action, std::uint64_t index) {
  return change(app, lists, [&](ListFacade& list) { return list.move_action(id, action, index); });
}

CommandResult remove_action(App& app, Lists& lists, const Uuid& id, const Uuid& action) {
  return change(app, lists, [&](ListFacade& list) { return list.remove_action(id, action); });
}

CommandResult make_next_action(App& app, Lists& lists, const Uuid& id, const Uuid& action) {
  return change(app, lists, [&](ListFacade& list) { return list.make_next_action(id, action); });
}

CommandResult create_context(App& app, Lists& lists, const std::string& name) {
  return change(app, lists, [&](ListFacade& list) { return list.create_context(name); });
}

CommandResult rename_context(App& app, Lists& lists, const OptionalId& context, const std::string& name) {
  return change(app, lists, [&](ListFacade& list) { return list.rename_context(context, name); });
}

CommandResult recolour_context(App& app, Lists& lists, const OptionalId& context, const std::string& colour) {
  return change(app, lists, [&](ListFacade& list) { return list.recolour_context(context, colour); });
}

CommandResult remove_context(App& app, Lists& lists, const Uuid& context) {
  return change(app, lists, [&](ListFacade& list) { return list.remove_context(context); });
}

// The windows are captured by reference and reach the facade in one call, so the schedule is
// handed over as a whole and not window by window.
CommandResult schedule_context(App& app, Lists& lists, const Uuid& context,
                               const std::vector<schedule::Window>& schedule) {
  return change(app, lists, [&](ListFacade& list) { return list.schedule_context(context, schedule); });
}

CommandResult follow_schedule(App& app, Lists& lists) {
  return change(app, lists, [&](ListFacade& list) { return list.follow_schedule(); });
}

CommandResult set_context_nudge(App& app, Lists& lists, const OptionalId& context,
                                std::optional<std::uint32_t> minutes) {
  return change(app, lists, [&](ListFacade& list) { return list.set_context_nudge(context, minutes); });
}

// The nudge settings are worked out after the operation, so a new interval is taken into account
// by the same command. This is why `change` fits here and the form used by `add_item` would not:
// that one relies on settings the operation cannot alter.
CommandResult set_nudge_interval(App& app, Lists& lists, std::uint32_t minutes) {
  return change(app, lists, [&](ListFacade& list) { return list.set_nudge_interval(minutes); });
}

CommandResult set_nudge_sound(App& app, Lists& lists, bool sound) {
  return change(app, lists, [&](ListFacade& list) { return list.set_nudge_sound(sound); });
}

CommandResult set_new_items(App& app, Lists& lists, const model::NewItems& settings) {
  return change(app, lists, [&](ListFacade& list) { return list.set_new_items(settings); });
}

}  // namespace tovlane::desktop::commands
