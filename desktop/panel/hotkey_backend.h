#pragma once
// The desktop's global hotkeys: registering one grabs its keys from every
// application; each press (not its release, not its key repeats) reaches
// the press handler the backend was made with, on the main thread.
// Everything here runs on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/expected.h"
#include "desktop/panel/hotkey.h"

namespace tovlane::desktop {

class HotkeyBackend {
 public:
  virtual ~HotkeyBackend() = default;
  // An error when the system refuses it (another application holds it);
  // then nothing of it stays grabbed.
  virtual Expected<void, std::string> register_hotkey(const Hotkey& hotkey) = 0;
  virtual Expected<void, std::string> unregister_hotkey(const Hotkey& hotkey) = 0;
  virtual bool is_registered(const Hotkey& hotkey) = 0;
};

using HotkeyPressed = std::function<void()>;

// The in-memory desktop: hotkeys listed as registered; `refuse` stands for
// another application holding a hotkey, `press` for the user pressing it.
class MemoryHotkeyBackend final : public HotkeyBackend {
 public:
  explicit MemoryHotkeyBackend(HotkeyPressed pressed = {}) : pressed_(std::move(pressed)) {}

  Expected<void, std::string> register_hotkey(const Hotkey& hotkey) override;
  Expected<void, std::string> unregister_hotkey(const Hotkey& hotkey) override;
  bool is_registered(const Hotkey& hotkey) override;

  void refuse(const Hotkey& hotkey) { refused_.push_back(hotkey); }
  // Told of every change, with the text form of each registered hotkey.
  void on_change(std::function<void(const std::vector<std::string>&)> observer);
  // The user presses `hotkey`: the handler runs when it is registered.
  bool press(const Hotkey& hotkey);
  const std::vector<Hotkey>& registered() const { return registered_; }

 private:
  void report();

  HotkeyPressed pressed_;
  std::vector<Hotkey> registered_;
  std::vector<Hotkey> refused_;
  std::function<void(const std::vector<std::string>&)> observer_;
};

// The X11 backend over GDK's display: keys grabbed on the root window for
// every NumLock/CapsLock combination. None when GDK has no X11 display.
std::unique_ptr<HotkeyBackend> make_x11_hotkey_backend(HotkeyPressed pressed);

}  // namespace tovlane::desktop
