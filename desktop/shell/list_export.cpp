#include "desktop/shell/list_export.h"

#include "core/base/clock.h"
#include "desktop/framework/atomic_file.h"
#include "desktop/state/lists.h"
#include "desktop/state/open_list.h"

namespace tovlane::desktop {

SaveDialogSpec export_dialog_spec(Timestamp now, const LocalZone& zone) {
  SaveDialogSpec spec;
  spec.title = "Export list";
  spec.suggested_name = "Tovlane list " + zone.to_local(now).date.to_string() + ".md";
  spec.filter_name = "Markdown";
  spec.extensions = {"md"};
  // Never the process's working folder, which a user did not choose.
  spec.in_documents = true;
  return spec;
}

void export_list(App& app) { export_list(app, SystemClock().now(), SystemLocalZone()); }

void export_list(App& app, Timestamp now, const LocalZone& zone) {
  // The app lives as long as the process, so the answer may keep a reference.
  require_dialogs(app).save_file(export_dialog_spec(now, zone),
                                 [&app](std::optional<std::filesystem::path> chosen) { on_export_path(app, chosen); });
}

void on_export_path(App& app, const std::optional<std::filesystem::path>& chosen) {
  if (!chosen || chosen->empty()) return;
  auto written = write_export(app, *chosen);
  if (written.ok()) return;
  require_dialogs(app).message(MessageKind::error, "Export list",
                               "Tovlane could not export the list. " + written.error());
}

Expected<void, std::string> write_export(App& app, const std::filesystem::path& path) {
  return write_export(app, path, SystemLocalZone());
}

Expected<void, std::string> write_export(App& app, const std::filesystem::path& path, const LocalZone& zone) {
  std::string text;
  {
    auto list = require_lists(app).list->lock();
    if (!list) return fail(std::string("The list is unavailable."));
    auto rendered = (*list)->export_markdown(zone);
    if (!rendered) return fail(rendered.error().message());
    text = std::move(rendered).value();
  }
  // Written with the lock released: a slow disk never holds up the list.
  auto written = write_file_atomically(path, text);
  if (!written) return fail("The file could not be written: " + io_error_text(written.error()) + ".");
  return {};
}

}  // namespace tovlane::desktop
