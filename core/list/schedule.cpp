/*
 * Chooses the context whose running window began last, lets a by-hand switch override that choice,
 * and searches ahead for the moment the choice changes. A window runs from its start up to, but
 * not including, its end, and windows are compared on the local clock. Each context is first
 * reduced to its latest running start, then the contexts are compared with each other. The search
 * for the next change gathers window edges and asks the same selection again at each one, so the
 * two cannot disagree about who wins.
 */
#include "core/list/schedule.h"

#include <algorithm>
#include <vector>

namespace tovlane::schedule {
namespace {

// Windows repeat weekly, so eight days reach the next occurrence of each edge with a day to spare.
constexpr std::int64_t kHorizonSeconds = 8 * 86'400;

// When the occurrence of `window` that is running at `at` began, if one is.
std::optional<LocalDateTime> running_since(const Window& window, const LocalDateTime& at) {
  // Seconds are dropped, so 16:59:59 still falls inside a window that ends at 17:00.
  const std::uint32_t minute = at.minute_of_day();
  const std::uint32_t start = window.start_minutes();
  const std::uint32_t end = window.end_minutes();
  const Date& today = at.date;
  if (!window.overnight()) {
    if (on(window, today) && start <= minute && minute < end)
      return LocalDateTime::at_minutes(today, start);
    return std::nullopt;
  }
  if (on(window, today) && minute >= start) return LocalDateTime::at_minutes(today, start);
  // An overnight window runs into the next day whether or not that day is
  // listed.
  const Date yesterday = add_days(today, -1);
  // Friday 22:00 to 06:00 asked on Saturday at 05:59 gives Friday 22:00, the true start, which
  // matters when starts are compared.
  if (on(window, yesterday) && minute < end) return LocalDateTime::at_minutes(yesterday, start);
  return std::nullopt;
}

// When the most recently begun of the context's running windows began.
std::optional<LocalDateTime> latest_running_since(const model::Context& context,
                                                  const LocalDateTime& at) {
  std::optional<LocalDateTime> latest;
  for (const Window& window : context.schedule) {
    const auto since = running_since(window, at);
    if (since && (!latest || *since > *latest)) latest = since;
  }
  return latest;
}

// Every edge of every live context's windows that begin from yesterday to
// eight days ahead, strictly after `from` and no later than the horizon,
// ascending and without repeats.
std::vector<LocalDateTime> edges_ahead(std::span<const model::Context> contexts,
                                       const LocalDateTime& from) {
  const LocalDateTime horizon = from.plus_seconds(kHorizonSeconds);
  std::vector<LocalDateTime> edges;
  // Yesterday is included because its overnight windows can end today: Sunday 22:00 to 06:00 still
  // has its end ahead on Monday at 03:00.
  for (int offset = -1; offset <= 8; ++offset) {
    const Date date = add_days(from.date, offset);
    for (const model::Context& context : contexts) {
      if (context.removed) continue;
      for (const Window& window : context.schedule) {
        if (!on(window, date)) continue;
        const Edges both = edges_on(window, date);
        // Start and end are tested separately, so a window already running still contributes its
        // end.
        for (const LocalDateTime& edge : {both.start, both.end})
          if (edge > from && edge <= horizon) edges.push_back(edge);
      }
    }
  }
  // Sorting must come first: unique drops only neighbouring repeats, and next_change relies on
  // meeting the earliest edge first.
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

}  // namespace

bool on(const Window& window, const Date& date) {
  const unsigned day = weekday(date);
  return std::any_of(window.days.begin(), window.days.end(),
                     [day](std::uint8_t listed) { return listed == day; });
}

Edges edges_on(const Window& window, const Date& date) {
  const Date end_date = window.overnight() ? add_days(date, 1) : date;
  return Edges{LocalDateTime::at_minutes(date, window.start_minutes()),
               LocalDateTime::at_minutes(end_date, window.end_minutes())};
}

std::optional<Uuid> scheduled(std::span<const model::Context> contexts, const LocalDateTime& at) {
  const model::Context* winner = nullptr;
  LocalDateTime winner_since;
  for (const model::Context& context : contexts) {
    if (context.removed) continue;
    const auto since = latest_running_since(context, at);
    if (!since) continue;
    // Uuid orders by its bytes from the first, the order of its text.
    if (!winner || *since > winner_since || (*since == winner_since && context.id < winner->id)) {
      winner = &context;
      winner_since = *since;
    }
  }
  if (!winner) return std::nullopt;
  return winner->id;
}

std::optional<Uuid> active(std::span<const model::Context> contexts,
                           const std::optional<model::ContextSwitch>& context_switch,
                           Timestamp now, const LocalZone& zone) {
  const bool in_force = context_switch && (!context_switch->until || now < *context_switch->until);
  if (!in_force) return scheduled(contexts, zone.to_local(now));
  // A switch without a context id is a real choice of the default context, so it does not fall
  // through to the schedules.
  if (!context_switch->context_id) return std::nullopt;
  const Uuid chosen = *context_switch->context_id;
  const bool live = std::any_of(contexts.begin(), contexts.end(), [&](const model::Context& c) {
    return c.id == chosen && !c.removed;
  });
  if (!live) return std::nullopt;
  return chosen;
}

std::optional<Timestamp> next_change(std::span<const model::Context> contexts, Timestamp now,
                                     const LocalZone& zone) {
  const LocalDateTime local = zone.to_local(now);
  const std::optional<Uuid> current = scheduled(contexts, local);
  // Windows start and stop running only at edges, so no moment between them needs testing. An edge
  // that leaves the answer as it was is passed over. The first one that differs ends the search,
  // even when the zone has no instant for it.
  for (const LocalDateTime& edge : edges_ahead(contexts, local)) {
    if (scheduled(contexts, edge) != current) return zone.to_instant(edge);
  }
  return std::nullopt;
}

}  // namespace tovlane::schedule
