#pragma once
// The global show-or-hide shortcut: the current hotkey, the file
// "toggle-shortcut.json" that keeps the user's choice, its registration with
// the desktop, and the status-bar item "toggle" that names it. Main thread.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/expected.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"
#include "desktop/panel/hotkey.h"
#include "desktop/panel/hotkey_backend.h"

namespace tovlane::desktop {

inline constexpr const char* kToggleShortcutFile = "toggle-shortcut.json";

// The toggle hotkey as the pages see it (`toggle_shortcut`'s reply).
struct ShortcutView {
  std::string label;
  bool is_default = false;
  bool operator==(const ShortcutView&) const = default;
};

// {"label":..,"isDefault":..}, keys in that order.
std::string serialize(const ShortcutView& view);

// The hotkey the file's bytes hold: one JSON string (white space around it
// allowed) with a usable hotkey; none otherwise.
std::optional<Hotkey> read_stored_hotkey(std::string_view bytes);

class ToggleShortcut {
 public:
  ToggleShortcut(std::filesystem::path path, Hotkey hotkey, std::shared_ptr<HotkeyBackend> backend)
      : path_(std::move(path)), hotkey_(std::move(hotkey)), backend_(std::move(backend)) {}

  // The stored hotkey of the data directory's file, or the default when the
  // file is missing, damaged or unusable; the file is never changed. An
  // error only when there is no data directory.
  static Expected<std::shared_ptr<ToggleShortcut>, std::string> load(App& app,
                                                                    std::shared_ptr<HotkeyBackend> backend);

  const std::filesystem::path& path() const { return path_; }
  Hotkey hotkey();
  ShortcutView view();
  HotkeyBackend& backend() { return *backend_; }

  // Registers the current hotkey; a refusal leaves it unregistered.
  void start();
  // Checks, registers and stores a new hotkey (none: the default). On any
  // failure the old hotkey stays current and registered, and the file and
  // the status-bar text are unchanged; the answer is the message.
  Expected<ShortcutView, std::string> set(const std::optional<std::string>& accelerator);
  // Lets go of the hotkey while the settings page records keys (true), or
  // takes it again (false). Failures are ignored.
  void pause(bool paused);
  // Takes the hotkey again if it is paused: the settings window closed while
  // recording, and its page may not have said so.
  void resume_if_paused();

  void keep_menu_item(std::shared_ptr<MenuItem> item);

 private:
  Expected<void, std::string> write_file(const Hotkey& hotkey);
  // Back to `old`: `replacement` let go of, `old` registered again.
  void roll_back(const Hotkey& old, const std::optional<Hotkey>& replacement);

  const std::filesystem::path path_;
  std::mutex hotkey_mutex_;
  Hotkey hotkey_;  // guarded by hotkey_mutex_
  bool paused_ = false;  // guarded by hotkey_mutex_
  std::mutex item_mutex_;
  std::shared_ptr<MenuItem> item_;  // guarded by item_mutex_
  std::shared_ptr<HotkeyBackend> backend_;
};

namespace shortcut {

// "Show or hide  " (two spaces) and the label.
std::string menu_text(const Hotkey& hotkey);

// The "toggle" item with the current label, kept in the registered
// ToggleShortcut so that a later change updates it.
Expected<std::shared_ptr<MenuItem>, std::string> menu_item(App& app);

// Registers the current hotkey of the registered ToggleShortcut, and resumes
// a paused one whenever the settings window closes.
void start(App& app);

}  // namespace shortcut

}  // namespace tovlane::desktop
