#include "desktop/commands/snapshot_commands.h"

#include "core/list/local_zone.h"
#include "core/list/schedule.h"
#include "core/model/change.h"
#include "core/model/records_json.h"
#include "core/model/views.h"
#include "desktop/commands/list_change.h"

namespace tovlane::desktop::commands {

namespace {

using Reply = Expected<nlohmann::json, model::Error>;

// The core writes the exact JSON the pages read; it is passed on unchanged.
nlohmann::json as_json(const std::string& text) { return nlohmann::json::parse(text); }

// Records the switch unless the list already says the same.
Expected<Unit, model::Error> record_switch(ListFacade& list, const std::optional<Uuid>& context) {
  auto visible = list.visible();
  TOVLANE_TRY(visible);
  if (context) TOVLANE_TRY(visible->live_context(*context));
  const std::vector<model::Context> live = visible->live_contexts();
  const SystemLocalZone zone;
  const Timestamp at = now();
  const std::optional<model::ContextSwitch>& recorded = visible->preferences.context_switch;
  if (schedule::scheduled(live, zone.to_local(at)) == context) {
    // The schedules already pick it: only a switch by hand is left to drop.
    if (!recorded) return Unit{};
    return list.enqueue(model::CommandTarget::preferences(), model::ClearContextSwitch{});
  }
  std::optional<Timestamp> until = schedule::next_change(live, at, zone);
  if (until) until = until->floor_to_seconds();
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
  return list_change(
      app, lists,
      [&context](ListFacade& list) -> Reply {
        auto done = record_switch(list, context);
        TOVLANE_TRY(done);
        return nlohmann::json(nullptr);
      },
      "context-switched");
}

}  // namespace tovlane::desktop::commands
