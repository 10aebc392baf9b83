#pragma once
// What the in-memory platform shows a user, for the test host to report:
// windows, the status-bar menu, open dialogs, sounds, the registered hotkey
// and notifications. The features report into it as they land; tests act on
// it through the menu, dialog and hotkey hooks.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/framework/memory/memory_dialogs.h"
#include "desktop/framework/memory/memory_window_system.h"

namespace tovlane::desktop::test_host {

struct FakeMenuItem {
  std::string id;
  std::string text;
  std::optional<bool> checked;  // none: not a check item
  bool enabled = true;
  std::vector<FakeMenuItem> children;
};

class FakePlatform {
 public:
  FakePlatform(MemoryWindowSystem& windows, MemoryDialogs& dialogs) : windows_(windows), dialogs_(dialogs) {}

  void set_menu(std::vector<FakeMenuItem> items, std::function<void(const std::string& id)> on_click);
  void play_sound(std::string name);
  void set_hotkey(std::optional<std::string> hotkey);
  void notify(nlohmann::json notification);

  // Everything above, and the windows, as one JSON object.
  nlohmann::json state();

  // false when no enabled item has the id.
  bool click_menu(const std::string& id);
  // Answers the oldest open save dialog; false when none is open.
  bool answer_dialog(std::optional<std::string> path);
  bool hotkey_registered();

 private:
  MemoryWindowSystem& windows_;
  MemoryDialogs& dialogs_;
  std::mutex mutex_;
  std::vector<FakeMenuItem> menu_;
  std::function<void(const std::string&)> on_click_;
  std::vector<bool> answered_;  // per save dialog of dialogs_
  std::vector<std::string> sounds_;
  std::optional<std::string> hotkey_;
  std::vector<nlohmann::json> notifications_;
};

}  // namespace tovlane::desktop::test_host
