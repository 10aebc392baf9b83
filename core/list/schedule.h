#pragma once
// Which context the weekly schedules select, which one is active once a
// by-hand switch is counted, and when the schedules' choice next changes.
// Pure functions: the caller passes the contexts, the time and the zone.
// An absent context id stands for the default context throughout.
#include <optional>
#include <span>

#include "core/base/timestamp.h"
#include "core/base/uuid.h"
#include "core/list/local_date_time.h"
#include "core/list/local_zone.h"
#include "core/model/records.h"
#include "core/model/schedule_window.h"

namespace tovlane::schedule {

// The local date-times at which one occurrence of a window starts and ends.
struct Edges {
  LocalDateTime start;
  LocalDateTime end;

  bool operator==(const Edges&) const = default;
};

// True when the date's weekday (Monday 1 to Sunday 7) is one of the days.
bool on(const Window& window, const Date& date);

// The occurrence that begins on the date: it starts there at the start time
// and ends at the end time of the same date, or of the next one when the
// window runs overnight ("24:00" is the next day's 00:00).
Edges edges_on(const Window& window, const Date& date);

// The context whose running window began latest at the local time (ties: the
// smaller id); none running = the default context. Removed contexts are
// skipped.
std::optional<Uuid> scheduled(std::span<const model::Context> contexts, const LocalDateTime& at);

// The by-hand switch while it is in force (until absent, or now strictly
// before it), falling back to the default context when its context is gone;
// otherwise what the schedules select at now on the local clock.
std::optional<Uuid> active(std::span<const model::Context> contexts,
                           const std::optional<model::ContextSwitch>& context_switch,
                           Timestamp now, const LocalZone& zone);

// The first instant within 8 days (on the local clock) at which `scheduled`
// gives another answer than at now; none when it does not change. A by-hand
// switch plays no part.
std::optional<Timestamp> next_change(std::span<const model::Context> contexts, Timestamp now,
                                     const LocalZone& zone);

}  // namespace tovlane::schedule
