// Contexts and the list-wide preferences. The default context has no record
// of its own: its name, colour and nudge interval live in the preferences.
#include <algorithm>
#include <utility>

#include "core/list/tovlane.h"
#include "core/model/limits.h"
#include "core/model/normalise.h"
#include "core/model/palette.h"

namespace tovlane {
namespace {

using model::CommandTarget;
using model::Error;

// The first palette colour nobody uses yet; when all are taken, the colours
// go round again from the number of contexts.
std::string choose_colour(const model::Preferences& preferences,
                          const std::vector<model::Context>& live) {
  // The default context's colour counts as taken, so with orange there and no other contexts the
  // first pick is sky. The views borrow from the two arguments, which outlive this call.
  std::vector<std::string_view> used{preferences.default_context_colour};
  for (const model::Context& context : live) used.push_back(context.colour);
  for (std::string_view colour : model::kPalette) {
    if (std::find(used.begin(), used.end(), colour) == used.end()) return std::string(colour);
  }
  // The extra one stands for the default context, and the modulo keeps the index inside the
  // palette. With seven colours and 9 live contexts, 10 mod 7 picks index 3.
  return std::string(model::kPalette[(live.size() + 1) % model::kPalette.size()]);
}

// No value passes, since it means that no interval is set. The limit itself is allowed, and so is
// 0.
Expected<Unit, Error> check_nudge_minutes(std::optional<std::uint32_t> minutes) {
  if (minutes && *minutes > model::limits::kNudgeInterval) {
    return fail(Error(Error::Kind::InvalidNudgeInterval));
  }
  return Unit{};
}

}  // namespace

// The name is checked before any state is read, so a bad name is reported even when the list is
// full. The id is made here and handed back as soon as the command is enqueued, and later calls
// already see the new context.
Tovlane::Result<Uuid> Tovlane::create_context(const std::string& name) {
  auto clean = model::normalise_context_name(name);
  if (!clean) return fail(std::move(clean).error());
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  const std::vector<model::Context> live = visible.live_contexts();
  // Removed contexts and the default one do not count towards the limit. Refusing here, before the
  // enqueue, leaves nothing pending.
  if (live.size() >= model::limits::kContextsPerList) {
    return fail(Error(Error::Kind::TooManyContexts));
  }
  // The colour is settled now and travels inside the command, so it does not depend on which
  // contexts exist when the command is applied.
  std::string colour = choose_colour(visible.preferences, live);
  const Uuid id = new_id();
  TOVLANE_TRY(enqueue(CommandTarget::context(id),
                      model::CreateContext{std::move(*clean), std::move(colour)}));
  return id;
}

// An empty id means the default context, whose edit goes to the preferences. The name is checked
// first, so a blank name for an unknown context gives the name error.
Tovlane::Done Tovlane::rename_context(const std::optional<Uuid>& context, const std::string& name) {
  auto clean = model::normalise_context_name(name);
  if (!clean) return fail(std::move(clean).error());
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  if (!context) {
    // The comparison uses the normalised name, so " Home" against "Home" records nothing. It has
    // to come before the move, which gives the string away.
    if (visible.preferences.default_context_name == *clean) return Unit{};
    return enqueue(CommandTarget::preferences(), model::RenameDefaultContext{std::move(*clean)});
  }
  // Fails for a removed context as well as for an id that never existed.
  auto live = visible.live_context(*context);
  if (!live) return fail(std::move(live).error());
  if (live->name == *clean) return Unit{};
  return enqueue(CommandTarget::context(*context), model::RenameContext{std::move(*clean)});
}

Tovlane::Done Tovlane::recolour_context(const std::optional<Uuid>& context,
                                        const std::string& colour) {
  auto checked = model::validate_colour(colour);
  if (!checked) return fail(std::move(checked).error());
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  if (!context) {
    // Setting the present colour again succeeds without a command.
    if (visible.preferences.default_context_colour == *checked) return Unit{};
    return enqueue(CommandTarget::preferences(),
                   model::RecolourDefaultContext{std::move(*checked)});
  }
  auto live = visible.live_context(*context);
  if (!live) return fail(std::move(live).error());
  if (live->colour == *checked) return Unit{};
  return enqueue(CommandTarget::context(*context), model::RecolourContext{std::move(*checked)});
}

// Takes a plain id, unlike the edits above, so the default context cannot be given a schedule
// here.
Tovlane::Done Tovlane::schedule_context(const Uuid& context,
                                        const std::vector<schedule::Window>& schedule) {
  auto checked = schedule::validate(schedule);
  if (!checked) return fail(std::move(checked).error());
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  auto live = visible.live_context(context);
  if (!live) return fail(std::move(live).error());
  // The validated form is compared, with days sorted and repeats dropped: {2, 1, 2} equals a
  // stored {1, 2}. The order of the windows still counts, so swapping two of them is a change.
  if (live->schedule == *checked) return Unit{};
  return enqueue(CommandTarget::context(context), model::ScheduleContext{std::move(*checked)});
}

Tovlane::Done Tovlane::set_context_nudge(const std::optional<Uuid>& context,
                                         std::optional<std::uint32_t> minutes) {
  TOVLANE_TRY(check_nudge_minutes(minutes));
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  if (!context) {
    // Two absent values are equal, but an absent value differs from 0. Clearing the interval and
    // setting it to 0 are therefore separate changes.
    if (visible.preferences.default_context_nudge_minutes == minutes) return Unit{};
    return enqueue(CommandTarget::preferences(), model::ChangeDefaultContextNudge{minutes});
  }
  auto live = visible.live_context(*context);
  if (!live) return fail(std::move(live).error());
  if (live->nudge_minutes == minutes) return Unit{};
  return enqueue(CommandTarget::context(*context), model::ChangeContextNudge{minutes});
}

Tovlane::Done Tovlane::remove_context(const Uuid& context) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  // Removing a context twice is an error, not a silent success as with the edits that change
  // nothing.
  auto live = visible.live_context(context);
  if (!live) return fail(std::move(live).error());
  // Its items keep their contextId and pins; they now count as the default
  // context's.
  return enqueue(CommandTarget::context(context), model::RemoveContext{});
}

Tovlane::Done Tovlane::follow_schedule() {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  // Cleared even when expired, so a stale switch does not linger.
  if (!visible.preferences.context_switch) return Unit{};
  return enqueue(CommandTarget::preferences(), model::ClearContextSwitch{});
}

// The list-wide interval takes a plain number, so it can be set to 0 but not cleared.
Tovlane::Done Tovlane::set_nudge_interval(std::uint32_t minutes) {
  TOVLANE_TRY(check_nudge_minutes(minutes));
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  if (visible.preferences.nudge_minutes == minutes) return Unit{};
  return enqueue(CommandTarget::preferences(), model::ChangeNudgeInterval{minutes});
}

Tovlane::Done Tovlane::set_nudge_sound(bool sound) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  if (visible.preferences.nudge_sound == sound) return Unit{};
  return enqueue(CommandTarget::preferences(), model::ChangeNudgeSound{sound});
}

}  // namespace tovlane
