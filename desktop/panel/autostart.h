#pragma once
// Opening at login, through the desktop's autostart folder: an entry
// "$XDG_CONFIG_HOME/autostart/<identifier>.desktop" that starts this
// executable with no arguments. Main thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/expected.h"

namespace tovlane::desktop {

class LoginItems {
 public:
  virtual ~LoginItems() = default;
  virtual Expected<void, std::string> enable() = 0;
  virtual Expected<void, std::string> disable() = 0;
  // An error when it cannot be told.
  virtual Expected<bool, std::string> is_enabled() = 0;
};

// The executable's path as an Exec value of a desktop entry: quoted when it
// holds a reserved character (inside the quotes, " ` $ \ get a backslash),
// then every backslash doubled and % written %%. None for a path that a
// desktop entry cannot hold (a line break, bytes that are not UTF-8).
std::optional<std::string> exec_value(std::string_view path);

// The entry that starts `executable`; none as for exec_value.
std::optional<std::string> autostart_entry(std::string_view executable);

// Whether the entry's text has the entry on: not Hidden=true, not
// X-GNOME-Autostart-enabled=false.
bool entry_is_on(std::string_view text);

class XdgAutostart final : public LoginItems {
 public:
  XdgAutostart(std::filesystem::path entry, std::filesystem::path executable)
      : entry_(std::move(entry)), executable_(std::move(executable)) {}

  Expected<void, std::string> enable() override;
  Expected<void, std::string> disable() override;
  Expected<bool, std::string> is_enabled() override;

 private:
  std::filesystem::path entry_;
  std::filesystem::path executable_;
};

// Kept in memory, for tests and the test host; `refuse` makes every change fail.
class MemoryLoginItems final : public LoginItems {
 public:
  Expected<void, std::string> enable() override;
  Expected<void, std::string> disable() override;
  Expected<bool, std::string> is_enabled() override;

  bool enabled = false;
  bool refuse = false;
  bool unknown = false;  // is_enabled cannot tell
};

}  // namespace tovlane::desktop
