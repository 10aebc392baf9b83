/*
 * Turns the list's state into the nudge menu's text and marks and into the nudge schedule. The
 * work has two halves: the first reads everything from the list while the caller holds it, and the
 * second needs just the resulting values, so it can run after the list is released. An empty
 * result means that a query failed, and applying it changes nothing.
 */
#include "desktop/shell/nudge_settings.h"

#include "core/base/clock.h"
#include "desktop/panel/nudges.h"

namespace tovlane::desktop {

std::optional<NudgeSettings> nudge_settings(Tovlane& list, Timestamp now, const LocalZone& zone) {
  auto active = list.active_context(now, zone);
  if (!active) return std::nullopt;
  auto preferences = list.preferences();
  if (!preferences) return std::nullopt;
  auto contexts = list.contexts();
  if (!contexts) return std::nullopt;
  auto minutes = list.nudge_minutes(*active);
  if (!minutes) return std::nullopt;

  NudgeSettings settings;
  for (const model::ContextView& context : *contexts) {
    if (context.id == *active) {
      settings.context_name = context.name;
      break;
    }
  }
  // The active context's interval drives the text and the schedule, the list-wide one the menu's
  // marks. With 60 for the context and 30 list-wide, the text says "about every hour" while the
  // mark stays at 30.
  settings.minutes = *minutes;
  settings.default_minutes = preferences->nudge_minutes;
  settings.sound_on = preferences->nudge_sound;
  return settings;
}

std::optional<NudgeSettings> nudge_settings(Tovlane& list) {
  SystemClock clock;
  return nudge_settings(list, clock.now(), SystemLocalZone());
}

std::string nudge_current_text(const NudgeSettings& settings) {
  std::string interval;
  if (settings.minutes == 0) {
    interval = "no nudges";
  } else if (settings.minutes == 60) {
    interval = "nudges about every hour";
  } else {
    interval = "nudges about every " + std::to_string(settings.minutes) + " minutes";
  }
  return settings.context_name + ": " + interval;
}

void apply_nudge_settings(App& app, const std::optional<NudgeSettings>& settings) {
  if (!settings) return;
  Nudges& nudges = app.state().state<Nudges>();
  nudges.current_item().set_text(nudge_current_text(*settings));
  nudges.show_marks(app, NudgeMarks{settings->default_minutes, settings->sound_on});

  auto schedule = nudges.schedule().lock();
  if (!schedule) return;
  (*schedule)->sound = settings->sound_on;
  // An unchanged interval keeps its due time, so refreshing after every
  // list change never postpones a nudge.
  if ((*schedule)->minutes != settings->minutes || !(*schedule)->due) {
    (*schedule)->minutes = settings->minutes;
    (*schedule)->due = nudges.draw_due(settings->minutes);
  }
}

}  // namespace tovlane::desktop
