#pragma once
// The global show-or-hide shortcut as the status-bar menu needs it: its
// label, and the "toggle" menu item that shows the label. Registering,
// storing and changing the hotkey build on this.
#include <memory>
#include <mutex>
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"

namespace tovlane::desktop {

// The default hotkey, Shift+Super+Space, with modifier symbols.
inline constexpr const char* kDefaultToggleLabel = "\u21E7\u2318Space";

// The toggle hotkey as the pages see it (`toggle_shortcut`'s reply).
struct ShortcutView {
  std::string label;  // with modifier symbols
  bool is_default = false;
  bool operator==(const ShortcutView&) const = default;
};

// {"label":..,"isDefault":..}, keys in that order.
std::string serialize(const ShortcutView& view);

class ToggleShortcut {
 public:
  explicit ToggleShortcut(std::string label = kDefaultToggleLabel) : label_(std::move(label)) {}

  std::string label();
  // The current hotkey's view. Never fails.
  ShortcutView view();
  // A new hotkey: the menu item, once kept, shows its label. Any thread.
  void set_label(std::string label);
  void keep_menu_item(std::shared_ptr<MenuItem> item);

 private:
  std::mutex mutex_;
  std::string label_;               // guarded by mutex_
  std::shared_ptr<MenuItem> item_;  // guarded by mutex_
};

namespace shortcut {

// "Show or hide  " (two spaces) and the label.
std::string menu_text(const std::string& label);

// The "toggle" item with the current label, kept in the registered
// ToggleShortcut so that a later change updates it.
Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app);

}  // namespace shortcut

}  // namespace tovlane::desktop
