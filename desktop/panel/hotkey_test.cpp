/*
 * Checks hotkey parsing, text, labels, usability and key numbers through the public functions,
 * mostly with tables of cases. Hotkeys are built by parsing text, so a parser failure can surface
 * in the label and usability tests too.
 */
#include "desktop/panel/hotkey.h"

#include <gtest/gtest.h>

namespace tovlane::desktop {
namespace {

TEST(HotkeyTest, ReadsTheTextFormWithoutRegardToCaseAndWritesTheW3cSpelling) {
  struct Case {
    const char* text;
    const char* written;  // null: refused
  };
  // The accepted cases cover aliases, stray blanks, mixed case and modifiers out of order. The
  // refused ones cover a key before a modifier, an unknown key, a missing key, two keys and a
  // modifier key's own code.
  const Case cases[] = {
      {"shift+super+Space", "shift+super+Space"},
      {"control+alt+KeyT", "control+alt+KeyT"},
      {"super+Digit1", "super+Digit1"},
      {" Ctrl + Option + keyt ", "control+alt+KeyT"},
      {"CMDORCTRL+keyk", "super+KeyK"},
      {"commandorcontrol+f5", "super+F5"},
      {"cmd+alt+shift+control+arrowup", "shift+control+alt+super+ArrowUp"},
      {"KeyK", "KeyK"},
      {"shift+control+alt+super+Digit1", "shift+control+alt+super+Digit1"},
      {"KeyT+control", nullptr},
      {"super+Nonsense", nullptr},
      {"super+", nullptr},
      {"super+shift", nullptr},
      {"", nullptr},
      {"super+KeyA+KeyB", nullptr},
      {"super+ShiftLeft", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<Hotkey> hotkey = parse_hotkey(c.text);
    if (c.written == nullptr) {
      EXPECT_FALSE(hotkey) << c.text;
      continue;
    }
    EXPECT_TRUE(hotkey) << c.text;
    // EXPECT_TRUE does not end the test, so this guards the dereference when parsing failed.
    if (hotkey) {
      EXPECT_EQ(hotkey_text(*hotkey), c.written) << c.text;
      // Reading the written form back must give an equal value, so a stored hotkey survives a
      // round trip.
      EXPECT_EQ(parse_hotkey(hotkey_text(*hotkey)), hotkey) << c.text;
    }
  }
}

TEST(HotkeyTest, LabelsUseTheLinuxKeyNamesInControlAltShiftSuperOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"shift+super+Space", "Shift+Super+Space"},
      {"control+alt+KeyT", "Ctrl+Alt+T"},
      {"shift+control+alt+super+Digit1", "Ctrl+Alt+Shift+Super+1"},
      {"alt+ArrowUp", "Alt+\u2191"},
      {"super+Backquote", "Super+`"},
      {"control+F5", "Ctrl+F5"},
      {"super+Backslash", "Super+\\"},
      {"super+Enter", "Super+\u21A9"},
      {"super+Backspace", "Super+\u232B"},
      {"super+Tab", "Super+\u21E5"},
      {"super+Numpad1", "Super+Numpad1"},
      {"super+Escape", "Super+Escape"},
  };
  // Every text here must parse, as the optional is dereferenced unchecked. The numpad case shows
  // that "Numpad1" keeps its name while "Digit1" is shortened to "1".
  for (const auto& [text, label] : cases) EXPECT_EQ(hotkey_label(*parse_hotkey(text)), label) << text;
}

TEST(HotkeyTest, OnlyControlAltOrSuperMakeAHotkeyUsable) {
  EXPECT_FALSE(is_usable(*parse_hotkey("shift+KeyA")));
  EXPECT_FALSE(is_usable(*parse_hotkey("Space")));
  EXPECT_TRUE(is_usable(*parse_hotkey("alt+KeyA")));
  EXPECT_TRUE(is_usable(*parse_hotkey("control+KeyA")));
  EXPECT_TRUE(is_usable(default_hotkey()));
}

TEST(HotkeyTest, KeysAreTheirEvdevNumbers) {
  EXPECT_EQ(known_key("Space")->evdev, 57u);
  EXPECT_EQ(known_key("KeyT")->evdev, 20u);
  EXPECT_EQ(known_key("KeyZ")->evdev, 44u);
  EXPECT_EQ(known_key("ArrowUp")->evdev, 103u);
  // A code absent from the table gives no key rather than a zero number.
  EXPECT_FALSE(known_key("Fn"));
}

}  // namespace
}  // namespace tovlane::desktop
