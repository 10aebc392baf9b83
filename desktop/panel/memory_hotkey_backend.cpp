/*
 * Keeps registered hotkeys in a plain list, compared by value, and passes their text forms to one
 * observer after each successful change. A failed call changes nothing and reports nothing.
 */
#include <algorithm>

#include "desktop/panel/hotkey_backend.h"

namespace tovlane::desktop {

Expected<void, std::string> MemoryHotkeyBackend::register_hotkey(const Hotkey& hotkey) {
  // Looked up only at registration, so refusing a hotkey that is already registered leaves it
  // registered.
  if (std::ranges::find(refused_, hotkey) != refused_.end()) return fail(std::string("the hotkey is taken"));
  if (std::ranges::find(registered_, hotkey) != registered_.end()) return fail(std::string("already registered"));
  registered_.push_back(hotkey);
  report();
  return {};
}

Expected<void, std::string> MemoryHotkeyBackend::unregister_hotkey(const Hotkey& hotkey) {
  auto found = std::ranges::find(registered_, hotkey);
  if (found == registered_.end()) return fail(std::string("not registered"));
  // Registration rejects duplicates, so erasing one entry is enough.
  registered_.erase(found);
  report();
  return {};
}

bool MemoryHotkeyBackend::is_registered(const Hotkey& hotkey) {
  return std::ranges::find(registered_, hotkey) != registered_.end();
}

void MemoryHotkeyBackend::on_change(std::function<void(const std::vector<std::string>&)> observer) {
  observer_ = std::move(observer);
  // A new observer hears the current list at once, even when it is empty.
  report();
}

bool MemoryHotkeyBackend::press(const Hotkey& hotkey) {
  if (!is_registered(hotkey)) return false;
  // The handler may be empty; the press still counts as delivered.
  if (pressed_) pressed_();
  return true;
}

void MemoryHotkeyBackend::report() {
  if (!observer_) return;
  std::vector<std::string> texts;
  for (const Hotkey& hotkey : registered_) texts.push_back(hotkey_text(hotkey));
  observer_(texts);
}

}  // namespace tovlane::desktop
