#include "desktop/panel/toggle_shortcut.h"

#include "core/base/json_writer.h"

namespace tovlane::desktop {

std::string serialize(const ShortcutView& view) {
  json::Writer writer;
  writer.begin_object().key("label").string(view.label).key("isDefault").boolean(view.is_default).end_object();
  return writer.take();
}

ShortcutView ToggleShortcut::view() {
  std::string current = label();
  const bool is_default = current == kDefaultToggleLabel;
  return {std::move(current), is_default};
}

std::string ToggleShortcut::label() {
  std::lock_guard hold(mutex_);
  return label_;
}

void ToggleShortcut::set_label(std::string label) {
  std::shared_ptr<MenuItem> item;
  {
    std::lock_guard hold(mutex_);
    label_ = label;
    item = item_;
  }
  // Outside the lock: the change waits for the main thread.
  if (item) item->set_text(shortcut::menu_text(label));
}

void ToggleShortcut::keep_menu_item(std::shared_ptr<MenuItem> item) {
  std::lock_guard hold(mutex_);
  item_ = std::move(item);
}

namespace shortcut {

std::string menu_text(const std::string& label) { return "Show or hide  " + label; }

Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app) {
  std::shared_ptr<ToggleShortcut> toggle = app.state().try_state<ToggleShortcut>();
  if (!toggle) return fail(std::string("The toggle shortcut is not registered."));
  std::shared_ptr<StatusBar> bar = status_bar_of(app);
  if (!bar) return fail(std::string("The status bar is unavailable."));
  auto item = bar->plain_item("toggle", menu_text(toggle->label()), true);
  if (!item) return fail(item.error());
  toggle->keep_menu_item(*item);
  return *item;
}

}  // namespace shortcut

}  // namespace tovlane::desktop
