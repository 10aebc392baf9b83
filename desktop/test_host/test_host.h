#pragma once
// The test host: the real store, facade, command table and start-up on a
// data directory, with the in-memory platform, served to tests over loopback
// HTTP. Test-only: never installed, never linked into the app.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/base/expected.h"
#include "desktop/framework/deep_links.h"
#include "desktop/framework/app.h"
#include "desktop/framework/command_table.h"
#include "desktop/framework/memory/memory_notifier.h"
#include "desktop/framework/memory/memory_window_system.h"
#include "desktop/framework/queued_main_thread.h"
#include "desktop/framework/timers.h"
#include "desktop/framework/worker_pool.h"
#include "desktop/app/toggle_hotkey.h"
#include "desktop/panel/hotkey_backend.h"
#include "desktop/test_host/event_log.h"
#include "desktop/test_host/fake_platform.h"

namespace httplib {
class Server;
}

namespace tovlane::desktop::test_host {

// A loopback test peer standing in for the sync, sign-in, usage and update
// services: its https base URL and the CA file it is trusted by.
struct PeerSettings {
  std::string base;
  std::string ca_file;
};

// The peer settings of the command line (`--peer BASE --ca-file FILE`, both
// or neither): none without them, an error text for a half or unusable pair.
Expected<std::optional<PeerSettings>, std::string> peer_settings(const std::optional<std::string>& base,
                                                                  const std::optional<std::string>& ca_file);

class TestHost {
 public:
  // Must be made on the thread that then calls run(): it is the main thread.
  // With a peer, start-up hands its base and CA to the server client. The
  // session's secret stays in memory, or with `secret_service` goes to the
  // desktop session's Secret Service as in the app.
  explicit TestHost(const std::filesystem::path& data_dir, std::optional<PeerSettings> peer = std::nullopt,
                    bool secret_service = false);
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // Starts the application on the data directory, then binds 127.0.0.1 on a
  // free port. Returns the base URL, or the start-up error.
  Expected<std::string, std::string> start();
  const std::string& token() const { return token_; }

  // Runs the main thread's tasks until stop() is called (from any thread).
  void run();
  void stop();

 private:
  void route();
  // Stores a session for `email` and the list account `list_email` (each a
  // text, or null for none), then emits "account-changed". An error's text,
  // or empty.
  std::string store_fake_account(const nlohmann::json& email, const nlohmann::json& list_email);
  // Runs `task` on the main thread and waits for it.
  void on_main(std::function<void()> task);

  std::filesystem::path data_dir_;
  std::optional<PeerSettings> peer_;
  bool secret_service_ = false;
  std::string token_;

  std::mutex wake_mutex_;
  std::condition_variable wake_;
  bool woken_ = false;      // guarded by wake_mutex_
  bool stopping_ = false;   // guarded by wake_mutex_

  QueuedMainThread main_thread_;
  // The pointer tick and other main-loop timers run in real time from run().
  std::shared_ptr<SteadyClock> clock_ = std::make_shared<SteadyClock>();
  std::shared_ptr<TimerQueue> timers_ = std::make_shared<TimerQueue>(*clock_);
  WorkerPool workers_{4};
  EventLog events_;
  MemoryWindowSystem windows_;
  std::shared_ptr<MemoryDialogs> dialogs_ = std::make_shared<MemoryDialogs>();
  std::shared_ptr<MemoryStatusBar> status_bar_ = std::make_shared<MemoryStatusBar>(main_thread_);
  std::shared_ptr<RecordingAppExit> app_exit_ = std::make_shared<RecordingAppExit>();
  FakePlatform platform_{windows_, *dialogs_, *status_bar_, *app_exit_};
  // Notifications shown go to the fake platform's report.
  std::shared_ptr<MemoryNotifier> notifier_ = std::make_shared<MemoryNotifier>([this](const Notification& shown) {
    platform_.notify({{"title", shown.title},
                      {"body", shown.body},
                      {"actionType", shown.action_type ? nlohmann::json(*shown.action_type) : nlohmann::json()}});
  });
  std::unique_ptr<App> app_;
  // The desktop's hotkeys: a press tells the pages to show or hide the panel.
  std::shared_ptr<MemoryHotkeyBackend> hotkeys_ =
      std::make_shared<MemoryHotkeyBackend>([this] { on_toggle_hotkey(*app_, ShortcutState::pressed); });
  std::unique_ptr<DeepLinks> links_;
  CommandTable commands_;
  std::unique_ptr<httplib::Server> server_;
  std::thread listener_;
};

// A random token from the operating system's entropy, as hex.
std::string random_token();

}  // namespace tovlane::desktop::test_host
