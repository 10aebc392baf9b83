// The facade's read operations. Each answers from the kept visible state,
// built again first when anything but the facade wrote since.
#include <utility>

#include "core/list/tovlane.h"
#include "core/list/visible_queries.h"

namespace tovlane {

// Like the reads below, this stops on a failed kept state before dereferencing it, handing the
// same error to the caller. The time and zone come from the caller, so no clock is read here.
Tovlane::Result<std::optional<Uuid>> Tovlane::active_context(Timestamp now,
                                                              const LocalZone& zone) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  // The first star takes the value out of the result and the second follows the handle inside it.
  // The state is read in place through a reference, so it must not be used after the kept state
  // goes away.
  const model::Visible& visible = **kept;
  return queries::active_context(visible, now, zone);
}

Tovlane::Result<model::Preferences> Tovlane::preferences() {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  return visible.preferences;
}

// Combines two sources: the stored pins and the visible items. A pin whose item is completed,
// removed or unknown stays in the store but is left out of the answer, so reopening the item
// brings its pin back.
Tovlane::Result<std::unordered_set<Uuid>> Tovlane::pinned_items() {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  auto pinned = store_.pinned_items();
  if (!pinned) return fail(std::move(pinned).error());
  return queries::open_pins(visible, *pinned);
}

// A context's own value wins, even 0. A live context without one, a removed context or an unknown
// id gets the list-wide interval.
Tovlane::Result<std::uint32_t> Tovlane::nudge_minutes(const std::optional<Uuid>& context) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  return queries::nudge_minutes(visible, context);
}

Tovlane::Result<std::vector<model::Item>> Tovlane::awake_items_in(
    const std::optional<Uuid>& context, Timestamp now) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  return visible.awake_items_in(context, now);
}

// An item whose snooze ends exactly at now is not listed here; awake_items_in returns it instead.
Tovlane::Result<std::vector<model::Item>> Tovlane::snoozed_items_in(
    const std::optional<Uuid>& context, Timestamp now) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  return queries::snoozed_items_in(visible, context, now);
}

Tovlane::Result<std::vector<model::Item>> Tovlane::completed_items_in(
    const std::optional<Uuid>& context) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  return visible.completed_items_in(context);
}

// The span leaves out from and includes to. Passing one call's end as the next call's start
// therefore reports a wake time on the boundary once.
Tovlane::Result<std::vector<model::Item>> Tovlane::items_waking_between(Timestamp from,
                                                                       Timestamp to) {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  return queries::items_waking_between(visible, from, to);
}

Tovlane::Result<std::vector<model::ContextView>> Tovlane::contexts() {
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  return queries::context_views(visible);
}

Tovlane::Result<model::Snapshot> Tovlane::snapshot(Timestamp now, const LocalZone& zone) {
  // One visible state for every part: the caller holds the list lock for
  // the whole call, so reading it once per part would give the same answer.
  auto kept = kept_visible();
  if (!kept) return fail(std::move(kept).error());
  const model::Visible& visible = **kept;
  auto pinned = store_.pinned_items();
  if (!pinned) return fail(std::move(pinned).error());
  auto new_items = store_.new_items();
  if (!new_items) return fail(std::move(new_items).error());
  return queries::snapshot(visible, *pinned, *new_items, now, zone);
}

// Goes straight to the store without building the visible state, so it still answers when the list
// itself cannot be read.
Tovlane::Result<model::NewItems> Tovlane::new_items() { return store_.new_items(); }

// Writes a setting of this computer and queues no command for it.
Tovlane::Done Tovlane::set_new_items(const model::NewItems& new_items) {
  return beside_visible([&] { return store_.set_new_items(new_items); });
}

Tovlane::Result<model::Usage> Tovlane::usage() { return store_.usage(); }

Tovlane::Done Tovlane::set_usage(const model::Usage& usage) {
  return beside_visible([&] { return store_.set_usage(usage); });
}

}  // namespace tovlane
