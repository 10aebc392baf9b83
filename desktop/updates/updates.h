#pragma once
// Keeping the application current: the feed is checked in the background
// (30 s after start-up, then 6 hours after each check ends) and when the
// user chooses "Check for updates…"; a newer release is downloaded, checked
// against the built-in key and kept in memory; the menu item and a
// notification then offer a restart, which checks the kept bytes again,
// installs them over the running executable and starts it.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/expected.h"
#include "core/base/poisonable_mutex.h"
#include "desktop/framework/app.h"
#include "desktop/framework/status_bar.h"
#include "desktop/updates/restarter.h"
#include "desktop/updates/updater.h"
#include "desktop/usage/usage.h"

namespace tovlane::desktop::updates {

inline constexpr const char* kCheckText = "Check for updates\u2026";
inline constexpr const char* kCheckingText = "Checking for updates\u2026";
inline constexpr const char* kReadyActionType = "update-ready";
inline constexpr const char* kRestartAction = "restart";

// Waits; false ends the update thread (a test's way to stop it).
using Sleep = std::function<bool(std::chrono::seconds)>;

// What the module works with besides the menu item, registered by the
// platform before start-up: the app's real one, or a test's.
struct UpdatePlatform {
  UpdaterSettings settings;
  std::string web_address;  // named by the install-failed notification
  std::shared_ptr<ReleaseFetcher> fetcher;
  std::shared_ptr<Restarter> restarter;
  Sleep sleep;  // the real clock when empty
  std::chrono::seconds first_check_delay{30};
  std::chrono::seconds check_interval{21600};
  std::function<void(App&, const usage::UsageEvent&)> record = usage::record;
};

void manage_update_platform(App& app, std::shared_ptr<UpdatePlatform> platform);

// The update that waits for install. Never written to disk.
struct Downloaded {
  Release update;
  std::string bytes;
  bool installed = false;  // in place of the executable: only the restart is left
};

struct Updates {
  Updates(std::shared_ptr<MenuItem> item, std::shared_ptr<const UpdatePlatform> platform_)
      : menu_item(std::move(item)), platform(std::move(platform_)) {}

  std::shared_ptr<MenuItem> menu_item;
  std::atomic<bool> checking{false};
  PoisonableMutex<std::optional<Downloaded>> ready;
  std::shared_ptr<const UpdatePlatform> platform;
};

// The result of a check that did not fail.
struct Outcome {
  enum class Kind { UpToDate, AlreadyDownloaded, NewlyDownloaded };
  Kind kind = Kind::UpToDate;
  std::string version;  // NewlyDownloaded only
};

// Registers `Updates` and the notification action, starts the update
// thread and returns. Cannot fail.
void start(App& app, std::shared_ptr<MenuItem> menu_item);
// The "update" item was chosen. Main thread; returns at once unless it
// installs.
void menu_clicked(App& app);
// One check to completion on the calling thread; `interactive` for a
// request from the menu. At most one runs at a time: another returns at once.
void check(App& app, bool interactive);
Expected<Outcome, UpdateError> download_newer(App& app, Updates& updates);
void announce_ready(App& app, const std::string& version);
// Checks and installs the waiting update and restarts into it; returns when
// nothing waits, or when the install or the restart failed (each reported
// as what it is; the update keeps waiting, and once installed the next call
// only restarts).
void restart_into_update(App& app);
void notify(App& app, const std::string& title, const std::string& body);
std::optional<std::string> ready_version(Updates& updates);
bool is_ready(App& app);

}  // namespace tovlane::desktop::updates
