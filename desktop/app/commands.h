#pragma once
// The page commands the host answers: the 49 of the command table, matched
// exactly by name. Each reads its inputs in a fixed order (what the host
// supplies, then the JSON arguments in the table's order); the first input
// that does not read rejects the call before anything runs.
#include "desktop/framework/command_table.h"

namespace tovlane::desktop {

CommandTable build_command_table();

}  // namespace tovlane::desktop
