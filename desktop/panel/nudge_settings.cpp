#include "desktop/panel/nudge_settings.h"

#include "core/base/clock.h"
#include "core/list/visible_queries.h"
#include "desktop/panel/nudges.h"

namespace tovlane::desktop {

std::optional<NudgeSettings> nudge_settings(Tovlane& list, Timestamp now, const LocalZone& zone) {
  // The four answers (active context, preferences, context list, interval)
  // come from one visible state: the caller holds `Lists`. None needs the
  // items, so they are not copied.
  auto visible = list.visible_settings();
  if (!visible) return std::nullopt;
  return nudge_settings(*visible, now, zone);
}

NudgeSettings nudge_settings(const model::Visible& visible, Timestamp now, const LocalZone& zone) {
  const std::optional<Uuid> active = queries::active_context(visible, now, zone);
  NudgeSettings settings;
  for (const model::ContextView& context : queries::context_views(visible)) {
    if (context.id == active) {
      settings.context_name = context.name;
      break;
    }
  }
  settings.minutes = queries::nudge_minutes(visible, active);
  settings.default_minutes = visible.preferences.nudge_minutes;
  settings.sound_on = visible.preferences.nudge_sound;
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
    (*schedule)->due = nudges.draw_due(settings->minutes, app.monotonic_clock());
  }
}

}  // namespace tovlane::desktop
