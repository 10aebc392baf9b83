/*
 * Switches opening at login on and off by writing or removing one desktop entry file. enable()
 * builds the text through autostart_entry(), which relies on exec_value() to quote and escape the
 * path, and writes it atomically; is_enabled() reads the file back and lets entry_is_on() judge
 * it. An in-memory variant keeps the same state in a flag.
 */
#include "desktop/panel/autostart.h"

#include "core/base/utf8.h"
#include "desktop/framework/atomic_file.h"

namespace tovlane::desktop {

namespace {

// Any of these makes the whole path quoted. The percent sign is not among them, as doubling it is
// enough.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

bool is_utf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const utf8::Decoded decoded = utf8::decode(text, pos);
    if (!decoded.valid) return false;
    pos += decoded.length;
  }
  return true;
}

}  // namespace

std::optional<std::string> exec_value(std::string_view path) {
  if (path.find_first_of("\r\n") != std::string_view::npos || !is_utf8(path)) return std::nullopt;
  std::string argument;
  if (path.find_first_of(kReserved) == std::string_view::npos) {
    argument = path;
  } else {
    argument = "\"";
    for (char c : path) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
      argument += c;
    }
    argument += '"';
  }
  // The value is a string of the entry: its backslashes are escaped too;
  // and % starts a field code.
  std::string value;
  for (char c : argument) {
    if (c == '\\') value += '\\';
    if (c == '%') value += '%';
    value += c;
  }
  return value;
}

std::optional<std::string> autostart_entry(std::string_view executable) {
  std::optional<std::string> exec = exec_value(executable);
  if (!exec) return std::nullopt;
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tovlane\n"
         "Comment=Your to-do list in the status bar\n"
         "Exec=" + *exec + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool entry_is_on(std::string_view text) {
  bool in_entry = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with('[')) {
      // Switches count only inside this group; the next header ends it.
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry) continue;
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  // Text with neither switch counts as on, even without the group.
  return true;
}

Expected<void, std::string> XdgAutostart::enable() {
  std::optional<std::string> entry = autostart_entry(executable_.string());
  if (!entry) return fail(std::string("The program's path cannot be written in an autostart entry."));
  std::error_code error;
  std::filesystem::create_directories(entry_.parent_path(), error);
  if (error) return fail(error.message());
  if (auto written = write_file_atomically(entry_, *entry); !written.ok()) return fail(written.error().message());
  return {};
}

Expected<void, std::string> XdgAutostart::disable() {
  std::error_code error;
  // Removing a missing file is no error, so disabling twice succeeds.
  std::filesystem::remove(entry_, error);
  if (error) return fail(error.message());
  return {};
}

Expected<bool, std::string> XdgAutostart::is_enabled() {
  std::error_code error;
  // exists() gives false both for a missing entry and for a failed check; only the error code
  // tells them apart.
  if (!std::filesystem::exists(entry_, error)) {
    if (error) return fail(error.message());
    return false;
  }
  std::optional<std::string> text = read_whole_file(entry_);
  // A directory in the entry's place counts as unreadable, whatever the read returned.
  if (!text || std::filesystem::is_directory(entry_, error)) return fail(std::string("The autostart entry cannot be read."));
  return entry_is_on(*text);
}

Expected<void, std::string> MemoryLoginItems::enable() {
  if (refuse) return fail(std::string("refused"));
  enabled = true;
  return {};
}

// A refused change leaves `enabled` as it was.
Expected<void, std::string> MemoryLoginItems::disable() {
  if (refuse) return fail(std::string("refused"));
  enabled = false;
  return {};
}

Expected<bool, std::string> MemoryLoginItems::is_enabled() {
  if (unknown) return fail(std::string("cannot tell"));
  return enabled;
}

}  // namespace tovlane::desktop
