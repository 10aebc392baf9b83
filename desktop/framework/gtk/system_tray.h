#pragma once
// Whether the desktop can show the status-bar item. The AppIndicator goes to
// a StatusNotifierItem host, through the watcher on the session bus; without
// one it falls back to an XEmbed system tray on the display. With neither,
// its menu exists but nothing shows it.
#include <optional>
#include <string>

namespace tovlane::desktop {

struct SystemTrayFacts {
  bool session_bus = false;
  bool watcher = false;  // a process owns org.kde.StatusNotifierWatcher
  bool host = false;     // the watcher has a StatusNotifierItem host registered
  bool xembed_tray = false;
};

// Asks the session bus and the X display (main thread, after gtk_init).
SystemTrayFacts look_for_system_tray();

// One line naming what is missing, or none when the item can show.
std::optional<std::string> missing_system_tray(const SystemTrayFacts& facts);

}  // namespace tovlane::desktop
