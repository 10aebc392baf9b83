/*
 * Answers questions about a visible state that the caller passes in, without a store or clock of
 * its own: the instant, zone and pins are arguments. snapshot combines the active context, pins,
 * snoozing and context views into the whole panel, using one instant throughout so its parts
 * agree. Item lists are copies, so sorting them leaves the visible state as it was.
 */
#include "core/list/visible_queries.h"

#include <algorithm>
#include <utility>

#include "core/list/schedule.h"
#include "core/model/ordering.h"

namespace tovlane::queries {
namespace {

// Removal is a flag beside the status, so a removed item can still say Open; both are checked.
bool is_open(const model::Item& item) {
  return !item.removed && item.status == model::Status::Open;
}

// An item snoozed until 09:00 is snoozed at 08:59 and awake at 09:00, which fits
// items_waking_between, where the end of the range is included.
bool snoozed_at(const model::Item& item, Timestamp now) {
  return item.snoozed_until && *item.snoozed_until > now;
}

}  // namespace

std::optional<Uuid> active_context(const model::Visible& visible, Timestamp now,
                                   const LocalZone& zone) {
  const std::vector<model::Context> live = visible.live_contexts();
  return schedule::active(live, visible.preferences.context_switch, now, zone);
}

// A switch with no end time stays in force; one with an end stops exactly at it. Whether its
// context still exists is not checked.
bool switched_by_hand(const model::Preferences& preferences, Timestamp now) {
  const auto& context_switch = preferences.context_switch;
  return context_switch && (!context_switch->until || now < *context_switch->until);
}

// The pinned ids come separately from the list, so those of unknown, completed or removed items
// are dropped here.
std::unordered_set<Uuid> open_pins(const model::Visible& visible, std::span<const Uuid> pinned) {
  std::unordered_set<Uuid> open;
  for (const Uuid& id : pinned) {
    const auto found = visible.items.find(id);
    if (found != visible.items.end() && is_open(found->second)) open.insert(id);
  }
  return open;
}

// Falls back from a context's own interval to the general one. With 30 in general and 10 for the
// default context, the default gives 10, while a context that has no interval, is unknown or is
// removed gives 30. A stored 0 counts as set and is returned.
std::uint32_t nudge_minutes(const model::Visible& visible, const std::optional<Uuid>& context) {
  const model::Preferences& preferences = visible.preferences;
  if (!context) return preferences.default_context_nudge_minutes.value_or(preferences.nudge_minutes);
  const auto found = visible.contexts.find(*context);
  if (found != visible.contexts.end() && !found->second.removed && found->second.nudge_minutes)
    return *found->second.nudge_minutes;
  return preferences.nudge_minutes;
}

std::vector<model::Item> snoozed_items_in(const model::Visible& visible,
                                          const std::optional<Uuid>& context, Timestamp now) {
  std::vector<model::Item> snoozed = visible.open_items_in(context);
  std::erase_if(snoozed, [&](const model::Item& item) { return !snoozed_at(item, now); });
  model::sort_by_wake_time(snoozed);
  return snoozed;
}

// The range leaves out `from` and includes `to`, so back-to-back calls report a wake time once:
// 09:05 falls in 09:00 to 09:05, not in 09:05 to 09:10.
std::vector<model::Item> items_waking_between(const model::Visible& visible, Timestamp from,
                                              Timestamp to) {
  std::vector<model::Item> waking;
  for (const auto& [id, item] : visible.items) {
    if (is_open(item) && item.snoozed_until && *item.snoozed_until > from &&
        *item.snoozed_until <= to)
      waking.push_back(item);
  }
  model::sort_by_wake_time(waking);
  return waking;
}

std::vector<model::ContextView> context_views(const model::Visible& visible) {
  std::vector<model::ContextView> views;
  views.push_back(model::ContextView::of_default(visible.preferences));
  for (const model::Context& context : visible.live_contexts())
    views.push_back(model::ContextView::of(context));
  return views;
}

// Moves the group out, so take each context only once; an id with no group gives an empty list.
std::vector<model::Item> ItemsByContext::take(const std::optional<Uuid>& context) {
  if (!context) return std::move(in_default);
  const auto found = in_context.find(*context);
  if (found == in_context.end()) return {};
  return std::move(found->second);
}

ItemsByContext items_by_context(const model::Visible& visible) {
  // One pass for all contexts, not one per context.
  ItemsByContext groups;
  for (const auto& [id, item] : visible.items) {
    if (item.removed) continue;
    if (const std::optional<Uuid> context = visible.context_of(item))
      groups.in_context[*context].push_back(item);
    else
      groups.in_default.push_back(item);
  }
  return groups;
}

model::Snapshot snapshot(const model::Visible& visible, std::span<const Uuid> pinned,
                         const model::NewItems& new_items, Timestamp now, const LocalZone& zone) {
  const std::optional<Uuid> active = active_context(visible, now, zone);
  const std::unordered_set<Uuid> pins = open_pins(visible, pinned);

  // One pass over the whole list finds the active context's open items and
  // counts its completed ones: looking up each item's context is most of
  // what a snapshot costs once the list is built.
  std::vector<model::Item> open;
  std::uint64_t completed = 0;
  for (const auto& [id, item] : visible.items) {
    // Both sides are optional ids, so two absent ones match: that is the default context.
    if (item.removed || visible.context_of(item) != active) continue;
    if (item.status == model::Status::Open) {
      open.push_back(item);
    } else if (item.status == model::Status::Completed) {
      ++completed;
    }
  }
  // Sorted before the split so the awake items keep rank order; the snoozed ones are sorted again
  // by wake time.
  model::sort_by_rank(open);

  model::Snapshot snapshot;
  // The open items, now in rank order, split into the awake ones the panel
  // lists and the snoozed ones.
  for (model::Item& item : open) {
    if (snoozed_at(item, now)) {
      snapshot.snoozed.push_back(std::move(item));
    } else {
      // Looked up first, because the next statement moves the item away.
      const bool is_pinned = pins.contains(item.id);
      snapshot.items.push_back(model::ShownItem{std::move(item), is_pinned});
    }
  }
  model::sort_by_wake_time(snapshot.snoozed);
  snapshot.completed_count = completed;
  snapshot.contexts = context_views(visible);
  snapshot.active_context_id = active;
  snapshot.switched_by_hand = switched_by_hand(visible.preferences, now);
  // The general interval, not the default context's own one, which nudge_minutes prefers.
  snapshot.default_nudge_minutes = visible.preferences.nudge_minutes;
  snapshot.nudge_sound = visible.preferences.nudge_sound;
  snapshot.new_items = new_items;
  return snapshot;
}

}  // namespace tovlane::queries
