#include "desktop/commands/usage_commands.h"

#include "desktop/state/lists.h"

namespace tovlane::desktop {

void record_usage(App& app, std::string_view event) {
  if (auto recorder = app.state().try_state<UsageRecorder>()) recorder->record(event);
}

namespace commands {

CommandResult usage_sharing(App& app) {
  auto guard = require_lists(app).list->lock();
  if (!guard.ok()) return fail(std::string("The usage setting is unavailable."));
  auto usage = (*guard)->usage();
  if (!usage.ok()) return fail(usage.error().message());
  return JsonText::of(usage->share);
}

CommandResult set_usage_sharing(App& app, bool share) {
  const std::string failed = "Tovlane could not change the usage setting. Try again.";
  auto guard = require_lists(app).list->lock();
  if (!guard.ok()) return fail(failed);
  auto usage = (*guard)->usage();
  if (!usage.ok()) return fail(failed);
  if (usage->share != share) {
    model::Usage changed = *usage;
    changed.share = share;
    if (!(*guard)->set_usage(changed).ok()) return fail(failed);
  }
  return JsonText::null();
}

}  // namespace commands
}  // namespace tovlane::desktop
