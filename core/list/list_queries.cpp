// The facade's read operations. Each builds the visible state once, answers
// from it and drops it; nothing is cached, so nothing is stale after a sync.
#include <utility>

#include "core/list/tovlane.h"
#include "core/list/visible_queries.h"

namespace tovlane {

Tovlane::Result<std::optional<Uuid>> Tovlane::active_context(Timestamp now,
                                                              const LocalZone& zone) {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  return queries::active_context(*visible, now, zone);
}

Tovlane::Result<model::Preferences> Tovlane::preferences() {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  return std::move(visible->preferences);
}

Tovlane::Result<std::unordered_set<Uuid>> Tovlane::pinned_items() {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  auto pinned = store_.pinned_items();
  if (!pinned) return fail(std::move(pinned).error());
  return queries::open_pins(*visible, *pinned);
}

Tovlane::Result<std::uint32_t> Tovlane::nudge_minutes(const std::optional<Uuid>& context) {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  return queries::nudge_minutes(*visible, context);
}

Tovlane::Result<std::vector<model::Item>> Tovlane::awake_items_in(
    const std::optional<Uuid>& context, Timestamp now) {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  return visible->awake_items_in(context, now);
}

Tovlane::Result<std::vector<model::Item>> Tovlane::snoozed_items_in(
    const std::optional<Uuid>& context, Timestamp now) {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  return queries::snoozed_items_in(*visible, context, now);
}

Tovlane::Result<std::vector<model::Item>> Tovlane::completed_items_in(
    const std::optional<Uuid>& context) {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  return visible->completed_items_in(context);
}

Tovlane::Result<std::vector<model::Item>> Tovlane::items_waking_between(Timestamp from,
                                                                       Timestamp to) {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  return queries::items_waking_between(*visible, from, to);
}

Tovlane::Result<std::vector<model::ContextView>> Tovlane::contexts() {
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  return queries::context_views(*visible);
}

Tovlane::Result<model::Snapshot> Tovlane::snapshot(Timestamp now, const LocalZone& zone) {
  // One visible state for every part: the caller holds the list lock for
  // the whole call, so reading it once per part would give the same answer.
  auto visible = this->visible();
  if (!visible) return fail(std::move(visible).error());
  auto pinned = store_.pinned_items();
  if (!pinned) return fail(std::move(pinned).error());
  auto new_items = store_.new_items();
  if (!new_items) return fail(std::move(new_items).error());
  return queries::snapshot(*visible, *pinned, *new_items, now, zone);
}

Tovlane::Result<model::NewItems> Tovlane::new_items() { return store_.new_items(); }

Tovlane::Done Tovlane::set_new_items(const model::NewItems& new_items) {
  return store_.set_new_items(new_items);
}

Tovlane::Result<model::Usage> Tovlane::usage() { return store_.usage(); }

Tovlane::Done Tovlane::set_usage(const model::Usage& usage) { return store_.set_usage(usage); }

}  // namespace tovlane
