#pragma once
// Replacing the process in place (an update's restart by exec) with the list
// closed as quitting closes it.
#include <functional>
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/app.h"

namespace tovlane::desktop {

// Runs `replace` (an exec, which returns only when it failed) with the
// database closed (SQLite folds its write-ahead log into the file) and the
// list lock held, so that the new program never starts in the middle of a
// change of the list or the session; when `replace` returns, the database is
// opened again and the lock released. Without Lists, or with poisoned ones,
// `replace` runs as it is. A database that cannot be opened again stops the
// process: the list could no longer be reached.
Expected<void, std::string> with_lists_closed(App& app, const std::function<Expected<void, std::string>()>& replace);

}  // namespace tovlane::desktop
