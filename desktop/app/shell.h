#pragma once
// The running application on GTK: one GtkApplication (single instance: a
// second start hands its URLs to the first and exits), the framework's GTK
// backends, the main window, and the start-up hook.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app/config.h"
#include "desktop/framework/deep_links.h"
#include "desktop/app/setup.h"
#include "desktop/framework/app.h"
#include "desktop/framework/bridge.h"
#include "desktop/framework/command_table.h"
#include "desktop/framework/gtk/gtk_window_system.h"
#include "desktop/framework/gtk/web_view_host.h"
#include "desktop/framework/queued_main_thread.h"
#include "desktop/framework/worker_pool.h"
#include "desktop/updates/updates.h"

namespace tovlane::desktop {

// Makes the update module's platform for the configuration. The app's own
// checks the configured feed and installs over the running file; a
// test-only build passes one pointed at a test peer.
using UpdatePlatformFactory = std::function<std::shared_ptr<updates::UpdatePlatform>(const AppConfig&)>;
std::shared_ptr<updates::UpdatePlatform> installed_updates(const AppConfig& config);

class Shell {
 public:
  Shell(AppConfig config, CommandTable commands, SetupOptions setup,
        UpdatePlatformFactory update_platform = installed_updates);

  // Runs the event loop; returns GApplication's exit status.
  int run(int argc, char** argv);

  // After the loop has ended: ends the pool's work, closes the database, and
  // ends the process with status 0.
  [[noreturn]] void end_process();

 private:
  static void on_startup(void* application, Shell* shell);
  static void on_activate(void* application, Shell* shell);
  static void on_open(void* application, void** files, int count, const char* hint, Shell* shell);
  static int on_quit_signal(void* shell);

  // SIGTERM and SIGINT quit as the menu's "Quit" does; a second one ends the
  // process at once.
  void quit_on_signals();

  void start_platform();
  // Runs the start-up hook once; `launch_urls` are the URLs that opened us.
  void set_up(std::optional<std::vector<std::string>> launch_urls);

  AppConfig config_;
  CommandTable commands_;
  SetupOptions setup_options_;
  UpdatePlatformFactory update_platform_;

  std::unique_ptr<QueuedMainThread> main_thread_;
  std::unique_ptr<WorkerPool> workers_;
  std::unique_ptr<WebViewHost> host_;
  std::unique_ptr<GtkWindowSystem> windows_;
  std::unique_ptr<App> app_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<DeepLinks> links_;
  unsigned signal_sources_[2] = {0, 0};
};

// Runs the shell's event loop, then ends the process: with status 0 once
// the loop has ended, or through the fatal stop when GApplication failed.
[[noreturn]] void run_until_quit(Shell& shell, int argc, char** argv);

// main(): builds the configuration, then the application, and runs it.
int run(int argc, char** argv);

}  // namespace tovlane::desktop
