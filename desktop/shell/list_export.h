#pragma once
// Exporting the list as Markdown through the save dialog. The page command
// only opens the dialog; the file is written when the user answers, on the
// dialog's own thread, and a failure is shown in a message dialog.
#include <filesystem>
#include <optional>
#include <string>

#include "core/base/expected.h"
#include "core/base/timestamp.h"
#include "core/list/local_zone.h"
#include "desktop/framework/app.h"
#include "desktop/framework/dialogs.h"

namespace tovlane::desktop {

// The save dialog for an export at `now`: the suggested name carries the
// local date, "Tovlane list 2025-03-07.md".
SaveDialogSpec export_dialog_spec(Timestamp now, const LocalZone& zone);

// Opens the save dialog and returns at once (the page command's body; its
// reply is null).
void export_list(App& app);
void export_list(App& app, Timestamp now, const LocalZone& zone);

// The dialog's answer: writes the export to the chosen file, if any, and
// shows a failure in an error dialog titled "Export list".
void on_export_path(App& app, const std::optional<std::filesystem::path>& chosen);

// Renders the list under `Lists`, then, with the lock released, replaces the
// file with the text. The error is the text for the user.
Expected<void, std::string> write_export(App& app, const std::filesystem::path& path);
Expected<void, std::string> write_export(App& app, const std::filesystem::path& path, const LocalZone& zone);

}  // namespace tovlane::desktop
