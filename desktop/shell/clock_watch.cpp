#include "desktop/shell/clock_watch.h"

#include <system_error>
#include <thread>

#include "core/list/visible_queries.h"
#include "desktop/panel/nudge_settings.h"
#include "desktop/panel/nudges.h"
#include "desktop/state/lists.h"

namespace tovlane::desktop {

ClockWatch::ClockWatch(std::shared_ptr<Clock> clock, std::shared_ptr<const LocalZone> zone)
    : clock_(std::move(clock)), zone_(std::move(zone)), waking_seen_to_(clock_->now()), switch_seen_to_(waking_seen_to_) {}

bool ClockWatch::tick(App& app) {
  const Timestamp now = clock_->now();
  std::shared_ptr<Lists> lists = lists_lookup(app);
  if (!lists) return false;

  std::optional<ActiveContext> current;  // none: the query failed
  std::optional<bool> by_hand;  // none: the query failed
  bool changed = false;
  bool switch_ended = false;
  bool woke = false;
  std::optional<NudgeSettings> settings;
  {
    auto list = lists->list->lock();
    if (!list) return true;  // skipped: the next tick looks back to the last good one
    if (auto active = (*list)->active_context(now, *zone_)) current = *active;
    // Unknown differs from every known context; while the previous context is
    // unknown nothing counts as a change.
    changed = previous_context_.has_value() && current != previous_context_;
    // A switch by hand may end on the context the schedule picks next: no
    // change of context, but the pages' "Follow the schedule" must go.
    // One made and ended between two ticks counts too: the page was told of
    // it when it began.
    if (auto preferences = (*list)->preferences()) {
      by_hand = queries::switched_by_hand(*preferences, now);
      const auto& until = preferences->context_switch ? preferences->context_switch->until : std::nullopt;
      const bool ended_since_last_seen = until && switch_seen_to_ < *until && !(now < *until);
      switch_ended = by_hand == false && (previous_by_hand_.value_or(false) || ended_since_last_seen);
      switch_seen_to_ = now;
    }
    auto waking = (*list)->items_waking_between(waking_seen_to_, now);
    if (waking.ok()) {
      woke = !waking->empty();
      waking_seen_to_ = now;
    }
    if (changed) settings = nudge_settings(**list, now, *zone_);
  }
  if (changed) apply_nudge_settings(app, settings);
  if (changed || switch_ended || woke) app.events().emit("items-changed", nullptr);
  if (woke) app.events().emit("nudge-due", nudge_due(true));
  previous_context_ = current;
  if (by_hand) previous_by_hand_ = by_hand;
  return true;
}

void run_clock(App& app, ClockWatch watch, const std::function<void()>& sleep) {
  do {
    sleep();
  } while (watch.tick(app));
}

Expected<void, std::string> watch_clock(App& app) {
  ClockWatch watch(std::make_shared<SystemClock>(), std::make_shared<SystemLocalZone>());
  try {
    // The app lives as long as the process, and the thread with it.
    std::thread([&app, watch = std::move(watch)]() mutable {
      run_clock(app, std::move(watch), [] { std::this_thread::sleep_for(kClockTick); });
    }).detach();
  } catch (const std::system_error& error) {
    return fail(std::string("The clock thread could not be started: ") + error.what());
  }
  return {};
}

}  // namespace tovlane::desktop
