/*
 * Turns hotkey text into a Hotkey value and back, and builds the label shown for it. parse_hotkey
 * splits the text, sets a flag for each modifier token and looks the last token up with known_key,
 * which also fixes the code's spelling. hotkey_text and hotkey_label go the other way: the first
 * writes text that parse_hotkey reads back to an equal value, the second writes display text that
 * is not meant for parsing. The functions share only constant tables.
 */
#include "desktop/panel/hotkey.h"

#include <array>
#include <cctype>
#include <vector>

namespace tovlane::desktop {

namespace {

// W3C code → evdev key number (linux/input-event-codes.h). Modifier keys,
// lock keys and media keys are not here: they cannot be the hotkey's key.
constexpr KnownKey kKeys[] = {
    {"Escape", 1},       {"Digit1", 2},        {"Digit2", 3},         {"Digit3", 4},
    {"Digit4", 5},       {"Digit5", 6},        {"Digit6", 7},         {"Digit7", 8},
    {"Digit8", 9},       {"Digit9", 10},       {"Digit0", 11},        {"Minus", 12},
    {"Equal", 13},       {"Backspace", 14},    {"Tab", 15},           {"KeyQ", 16},
    {"KeyW", 17},        {"KeyE", 18},         {"KeyR", 19},          {"KeyT", 20},
    {"KeyY", 21},        {"KeyU", 22},         {"KeyI", 23},          {"KeyO", 24},
    {"KeyP", 25},        {"BracketLeft", 26},  {"BracketRight", 27},  {"Enter", 28},
    {"KeyA", 30},        {"KeyS", 31},         {"KeyD", 32},          {"KeyF", 33},
    {"KeyG", 34},        {"KeyH", 35},         {"KeyJ", 36},          {"KeyK", 37},
    {"KeyL", 38},        {"Semicolon", 39},    {"Quote", 40},         {"Backquote", 41},
    {"Backslash", 43},   {"KeyZ", 44},         {"KeyX", 45},          {"KeyC", 46},
    {"KeyV", 47},        {"KeyB", 48},         {"KeyN", 49},          {"KeyM", 50},
    {"Comma", 51},       {"Period", 52},       {"Slash", 53},         {"NumpadMultiply", 55},
    {"Space", 57},       {"F1", 59},           {"F2", 60},            {"F3", 61},
    {"F4", 62},          {"F5", 63},           {"F6", 64},            {"F7", 65},
    {"F8", 66},          {"F9", 67},           {"F10", 68},           {"Numpad7", 71},
    {"Numpad8", 72},     {"Numpad9", 73},      {"NumpadSubtract", 74}, {"Numpad4", 75},
    {"Numpad5", 76},     {"Numpad6", 77},      {"NumpadAdd", 78},     {"Numpad1", 79},
    {"Numpad2", 80},     {"Numpad3", 81},      {"Numpad0", 82},       {"NumpadDecimal", 83},
    {"IntlBackslash", 86}, {"F11", 87},        {"F12", 88},           {"IntlRo", 89},
    {"NumpadEnter", 96}, {"NumpadDivide", 98}, {"PrintScreen", 99},   {"Home", 102},
    {"ArrowUp", 103},    {"PageUp", 104},      {"ArrowLeft", 105},    {"ArrowRight", 106},
    {"End", 107},        {"ArrowDown", 108},   {"PageDown", 109},     {"Insert", 110},
    {"Delete", 111},     {"NumpadEqual", 117}, {"Pause", 119},        {"NumpadComma", 121},
    {"IntlYen", 124},    {"ContextMenu", 127}, {"F13", 183},          {"F14", 184},
    {"F15", 185},        {"F16", 186},         {"F17", 187},          {"F18", 188},
    {"F19", 189},        {"F20", 190},         {"F21", 191},          {"F22", 192},
    {"F23", 193},        {"F24", 194},
};

// The size check comes first so that the loop can index both views by one position. The casts
// matter: std::tolower is undefined for a negative char, which a non-ASCII byte can be.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool is_one_of(std::string_view token, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (same_letters(token, name)) return true;
  }
  return false;
}

// Returns a view into the caller's text, so it is valid only as long as that text.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(kBlank);
  // Blank or empty text must leave here, since substr from npos would throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// The modifier a token names; false when it names none.
bool apply_modifier(std::string_view token, Hotkey& hotkey) {
  // Each assignment yields true, so it sets the flag and reports the match at once. A repeated
  // modifier just sets its flag again.
  if (is_one_of(token, {"shift"})) return hotkey.shift = true;
  if (is_one_of(token, {"control", "ctrl"})) return hotkey.control = true;
  if (is_one_of(token, {"alt", "option"})) return hotkey.alt = true;
  if (is_one_of(token, {"super", "cmd", "command", "cmdorctrl", "cmdorcontrol", "commandorctrl",
                        "commandorcontrol"}))
    return hotkey.super = true;
  return false;
}

std::string key_name(const std::string& code) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"Backquote", "`"},     {"Backslash", "\\"}, {"BracketLeft", "["},   {"BracketRight", "]"},
      {"Comma", ","},         {"Equal", "="},      {"Minus", "-"},         {"Period", "."},
      {"Quote", "'"},         {"Semicolon", ";"},  {"Slash", "/"},         {"Backspace", "\u232B"},
      {"Enter", "\u21A9"},    {"Tab", "\u21E5"},   {"ArrowDown", "\u2193"}, {"ArrowLeft", "\u2190"},
      {"ArrowRight", "\u2192"}, {"ArrowUp", "\u2191"},
  };
  // Matches case exactly, so it relies on the table spelling that known_key hands out.
  for (const auto& [from, to] : kNames) {
    if (code == from) return std::string(to);
  }
  // "KeyT" becomes "T" and "Digit1" becomes "1"; the length checks let only single-character
  // endings through.
  if (code.size() == 4 && code.starts_with("Key")) return code.substr(3);
  if (code.size() == 6 && code.starts_with("Digit")) return code.substr(5);
  return code;
}

}  // namespace

// The code is in the table's spelling, so this equals what parse_hotkey gives for
// "shift+super+Space".
Hotkey default_hotkey() { return Hotkey{.shift = true, .super = true, .code = "Space"}; }

// A separate check from parsing: parse_hotkey accepts "shift+KeyA" or a bare "Space", and this
// refuses both.
bool is_usable(const Hotkey& hotkey) { return hotkey.control || hotkey.alt || hotkey.super; }

std::optional<KnownKey> known_key(std::string_view code) {
  for (const KnownKey& key : kKeys) {
    // The returned code views a string literal in the table, not the argument, so it stays valid
    // after the caller's text is gone.
    if (same_letters(key.code, code)) return key;
  }
  return std::nullopt;
}

std::optional<Hotkey> parse_hotkey(std::string_view text) {
  std::vector<std::string_view> tokens;
  // " Ctrl + Option + keyt " gives "Ctrl", "Option" and "keyt". A trailing plus leaves an empty
  // last token, and empty text gives one empty token, so tokens is never empty and back() below is
  // valid.
  for (size_t start = 0;;) {
    const size_t plus = text.find('+', start);
    tokens.push_back(trimmed(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  Hotkey hotkey;
  // With a single token the loop does not run, so a key without modifiers parses.
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (!apply_modifier(tokens[i], hotkey)) return std::nullopt;  // a key before the last token
  }
  const std::string_view last = tokens.back();
  // This may set a flag on hotkey, but the value is then dropped.
  if (apply_modifier(last, hotkey)) return std::nullopt;  // no key at all
  std::optional<KnownKey> key = known_key(last);
  if (!key) return std::nullopt;
  // Storing the table's spelling rather than the user's makes "keyt" and "KeyT" compare equal as
  // hotkeys.
  hotkey.code = std::string(key->code);
  return hotkey;
}

// The fixed order gives equal hotkeys the same text, whatever order the modifiers were typed in.
std::string hotkey_text(const Hotkey& hotkey) {
  std::string text;
  if (hotkey.shift) text += "shift+";
  if (hotkey.control) text += "control+";
  if (hotkey.alt) text += "alt+";
  if (hotkey.super) text += "super+";
  return text + hotkey.code;
}

std::string hotkey_label(const Hotkey& hotkey) {
  std::string label;
  if (hotkey.control) label += "Ctrl+";
  if (hotkey.alt) label += "Alt+";
  if (hotkey.shift) label += "Shift+";
  if (hotkey.super) label += "Super+";
  return label + key_name(hotkey.code);
}

}  // namespace tovlane::desktop
