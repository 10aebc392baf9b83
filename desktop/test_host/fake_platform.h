#pragma once
// What the in-memory platform shows a user, for the test host to report:
// windows, the status-bar item and its menu, open dialogs, exits asked for,
// sounds, the registered hotkey and notifications, and the sign-in-link
// threads running. The features report into it as they land; tests act on
// it through the menu, dialog and hotkey hooks.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/framework/memory/memory_dialogs.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/memory/recording_app_exit.h"
#include "desktop/framework/memory/memory_window_system.h"

namespace tovlane::desktop::test_host {

class FakePlatform {
 public:
  FakePlatform(MemoryWindowSystem& windows, MemoryDialogs& dialogs, MemoryStatusBar& status_bar,
               RecordingAppExit& app_exit)
      : windows_(windows), dialogs_(dialogs), status_bar_(status_bar), app_exit_(app_exit) {}

  void play_sound(std::string name);
  void set_hotkey(std::optional<std::string> hotkey);
  void notify(nlohmann::json notification);
  // The server settings start-up handed to the HTTPS client.
  void set_server(nlohmann::json server);
  // A sign-in link's thread began or ended its sign-in.
  void link_thread_began();
  void link_thread_ended();

  // Everything above, and the windows, as one JSON object.
  nlohmann::json state();

  // A click through the real menu handler; false when the status item's
  // menu has no enabled item with the id.
  bool click_menu(const std::string& id);
  // Answers the oldest open save dialog; false when none is open.
  bool answer_dialog(std::optional<std::string> path);

 private:
  MemoryWindowSystem& windows_;
  MemoryDialogs& dialogs_;
  MemoryStatusBar& status_bar_;
  RecordingAppExit& app_exit_;
  std::mutex mutex_;
  std::vector<bool> answered_;  // per save dialog of dialogs_
  std::vector<std::string> sounds_;
  std::optional<std::string> hotkey_;
  std::vector<nlohmann::json> notifications_;
  nlohmann::json server_ = nullptr;
  std::size_t link_threads_ = 0;      // running now
  std::size_t most_link_threads_ = 0;  // the most that ran at once
};

}  // namespace tovlane::desktop::test_host
