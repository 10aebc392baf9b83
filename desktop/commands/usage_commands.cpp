/*
 * Connects the pages to the usage-sharing setting: reading replies with its value, changing it
 * replies with null, and a failure passes on its error.
 */
#include "desktop/commands/usage_commands.h"

#include "desktop/usage/usage_setting.h"

namespace tovlane::desktop::commands {

CommandResult usage_sharing(App& app) {
  auto share = usage::usage_sharing(app);
  if (!share.ok()) return fail(share.error());
  return JsonText::of(*share);
}

CommandResult set_usage_sharing(App& app, bool share) {
  auto done = usage::set_usage_sharing(app, share);
  if (!done.ok()) return fail(done.error());
  return JsonText::null();
}

}  // namespace tovlane::desktop::commands
