#pragma once
// A toggle shortcut on the in-memory desktop, for tests that need one
// registered: the default hotkey, kept in a file of a fresh temporary
// folder that only `set` creates.
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "desktop/panel/toggle_shortcut.h"

namespace tovlane::desktop::testing {

inline std::shared_ptr<ToggleShortcut> memory_toggle_shortcut() {
  const std::string folder = "tovlane-shortcut-" + std::to_string(std::random_device()());
  return std::make_shared<ToggleShortcut>(std::filesystem::temp_directory_path() / folder / kToggleShortcutFile,
                                          default_hotkey(), std::make_shared<MemoryHotkeyBackend>());
}

}  // namespace tovlane::desktop::testing
