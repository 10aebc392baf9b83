#pragma once
// A global hotkey: one physical key, named by its W3C `code` ("KeyK",
// "Space"), plus modifiers. Its stored text form ("shift+super+Space"), its
// label in the Linux desktop's key names ("Shift+Super+Space"), and the
// evdev key number behind each code, which names the key whatever the layout.
#include <optional>
#include <string>
#include <string_view>

namespace tovlane::desktop {

struct Hotkey {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
  std::string code;  // W3C spelling
  bool operator==(const Hotkey&) const = default;
};

// Shift+Super+Space.
Hotkey default_hotkey();

// Control, Alt or Super among the modifiers: Shift alone leaves the keys
// typing in other apps.
bool is_usable(const Hotkey& hotkey);

// Tokens split by "+", trimmed, matched without regard to case: SHIFT;
// CONTROL, CTRL; ALT, OPTION; SUPER, CMD, COMMAND and the CMDORCTRL family
// (Super). Exactly one key, last, and one the key table knows. None when
// the text is not such a hotkey.
std::optional<Hotkey> parse_hotkey(std::string_view text);

// "shift+", "control+", "alt+", "super+" as present, then the code.
std::string hotkey_text(const Hotkey& hotkey);

// "Ctrl+", "Alt+", "Shift+", "Super+" as present, then the key's name:
// punctuation as its character, arrows and Enter/Backspace/Tab as symbols,
// letters and digits bare, any other code unchanged.
std::string hotkey_label(const Hotkey& hotkey);

// The evdev number of the key with that W3C code (matched without regard to
// case), and the code in its W3C spelling; none for a code we cannot grab.
struct KnownKey {
  std::string_view code;
  unsigned evdev;
};
std::optional<KnownKey> known_key(std::string_view code);

}  // namespace tovlane::desktop
