#include "desktop/commands/snapshot_commands.h"

#include "core/base/clock.h"
#include "core/list/local_zone.h"
#include "core/list/schedule.h"
#include "core/model/change.h"
#include "core/model/records_json.h"
#include "core/model/views.h"
#include "core/model/whole_seconds.h"
#include "desktop/commands/list_change.h"

namespace tovlane::desktop::commands {

namespace {

using Reply = Expected<JsonText, model::Error>;

// The core writes the exact JSON the pages read; it is passed on unchanged,
// keys in the records' own order.
JsonText as_json(std::string text) { return JsonText::verbatim(std::move(text)); }

// Records the switch unless the list already says the same.
Expected<Unit, model::Error> record_switch(ListFacade& list, const std::optional<Uuid>& context, Timestamp at,
                                           const LocalZone& zone) {
  auto visible = list.visible_settings();
  TOVLANE_TRY(visible);
  if (context) TOVLANE_TRY(visible->live_context(*context));
  const std::vector<model::Context> live = visible->live_contexts();
  const std::optional<model::ContextSwitch>& recorded = visible->preferences.context_switch;
  if (schedule::scheduled(live, zone.to_local(at)) == context) {
    // The schedules already pick it: only a switch by hand is left to drop.
    if (!recorded) return Unit{};
    return list.enqueue(model::CommandTarget::preferences(), model::ClearContextSwitch{});
  }
  std::optional<Timestamp> until = schedule::next_change(live, at, zone);
  if (until) until = model::whole_seconds(*until);
  if (recorded && recorded->context_id == context && recorded->until == until) return Unit{};
  return list.enqueue(model::CommandTarget::preferences(), model::SwitchContext{context, until});
}

}  // namespace

CommandResult snapshot(Lists& lists) {
  return list_query(lists, [](ListFacade& list) -> Reply {
    auto state = list.snapshot(now(), SystemLocalZone());
    TOVLANE_TRY(state);
    return as_json(model::serialize(*state));
  });
}

CommandResult completed_items(Lists& lists) {
  return list_query(lists, [](ListFacade& list) -> Reply {
    auto context = list.active_context(now(), SystemLocalZone());
    TOVLANE_TRY(context);
    auto items = list.completed_items_in(*context);
    TOVLANE_TRY(items);
    return as_json(model::serialize(*items));
  });
}

CommandResult switch_context(App& app, Lists& lists, const std::optional<Uuid>& context) {
  SystemClock clock;
  return switch_context(app, lists, context, clock, SystemLocalZone());
}

CommandResult switch_context(App& app, Lists& lists, const std::optional<Uuid>& context, Clock& clock,
                             const LocalZone& zone) {
  return list_change(
      app, lists,
      [&](ListFacade& list) -> Reply {
        // The time is read once the lock is held.
        auto done = record_switch(list, context, clock.now(), zone);
        TOVLANE_TRY(done);
        return JsonText::null();
      },
      UsageKind::ContextSwitched);
}

}  // namespace tovlane::desktop::commands
