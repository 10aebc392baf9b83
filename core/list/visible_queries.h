#pragma once
// The answers the list's queries give, worked out from one visible state.
// The facade asks these of the one visible state it keeps, so a snapshot
// reads the database at most once however many parts it has. Pure
// functions: no clock, no store; an absent context id is the default context.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/list/local_zone.h"
#include "core/model/records.h"
#include "core/model/views.h"
#include "core/model/visible.h"

namespace tovlane::queries {

// The by-hand switch while it is in force, else what the schedules of the
// live contexts select at now on the zone's clock.
std::optional<Uuid> active_context(const model::Visible& visible, Timestamp now,
                                   const LocalZone& zone);

// A by-hand switch is in force: present, and no end or now strictly before
// it. True also when its context has since been removed.
bool switched_by_hand(const model::Preferences& preferences, Timestamp now);

// The stored pins whose items are open (a pin outlives a completion that
// arrived by sync, so it is filtered here rather than deleted).
std::unordered_set<Uuid> open_pins(const model::Visible& visible, std::span<const Uuid> pinned);

// The nudge interval while the context is active. A context without its own
// interval falls back to the list-wide one, never to the default context's.
std::uint32_t nudge_minutes(const model::Visible& visible, const std::optional<Uuid>& context);

// The context's open items snoozed past now, soonest to wake first, equal
// wake times in rank order.
std::vector<model::Item> snoozed_items_in(const model::Visible& visible,
                                          const std::optional<Uuid>& context, Timestamp now);

// Open items of every context whose snooze ends in (from, to], by wake time.
std::vector<model::Item> items_waking_between(const model::Visible& visible, Timestamp from,
                                              Timestamp to);

// The default context's entry, then the live contexts in context order.
std::vector<model::ContextView> context_views(const model::Visible& visible);

// The items that are not removed, open and completed alike, grouped by
// their effective context (the default context under the absent id), each
// group in no defined order.
struct ItemsByContext {
  std::vector<model::Item> in_default;
  std::unordered_map<Uuid, std::vector<model::Item>> in_context;

  // The group of the context; empty when it has no items.
  std::vector<model::Item> take(const std::optional<Uuid>& context);
};
ItemsByContext items_by_context(const model::Visible& visible);

// The whole panel state at now. `pinned` are the stored pins.
model::Snapshot snapshot(const model::Visible& visible, std::span<const Uuid> pinned,
                         const model::NewItems& new_items, Timestamp now, const LocalZone& zone);

}  // namespace tovlane::queries
