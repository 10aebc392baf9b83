#include "desktop/app/shell.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "desktop/app/commands.h"
#include "desktop/app/installed_updates.h"
#include "desktop/framework/app_exit.h"
#include "desktop/framework/fatal.h"
#include "desktop/framework/gtk/glib_main_thread.h"
#include "desktop/framework/gtk/glib_timers.h"
#include "desktop/framework/gtk/gtk_app_icon.h"
#include "desktop/framework/gtk/gtk_shell_platform.h"
#include "desktop/framework/gtk/system_tray.h"
#include "desktop/state/lists.h"
#include "desktop/updates/https_release_fetcher.h"
#include "desktop/window/settings_window.h"

namespace tovlane::desktop {

namespace {

constexpr unsigned kWorkerThreads = 4;

void open_in_browser(const std::string& url) {
  g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
}

}  // namespace

std::shared_ptr<updates::UpdatePlatform> installed_updates(const AppConfig& config) {
  return installed_update_platform(config,
                                   std::make_shared<updates::HttpsReleaseFetcher>("Tovlane/" + config.version_text));
}

Shell::Shell(AppConfig config, CommandTable commands, SetupOptions setup, UpdatePlatformFactory update_platform)
    : config_(std::move(config)),
      commands_(std::move(commands)),
      setup_options_(std::move(setup)),
      update_platform_(std::move(update_platform)) {}

void Shell::start_platform() {
  set_default_window_icon();
  main_thread_ = make_glib_main_thread();
  workers_ = std::make_unique<WorkerPool>(kWorkerThreads);
  host_ = std::make_unique<WebViewHost>(
      *main_thread_, WebViewHost::Options{config_.pages, config_.security_policy, open_in_browser, true});
  windows_ = std::make_unique<GtkWindowSystem>(*main_thread_, *host_);
  app_ = std::make_unique<App>(App::Parts{*main_thread_, *workers_, *host_, *windows_,
                                          process_environment(), config_.identifier, nullptr,
                                          std::make_shared<GlibTimers>()});
  // The status bar, the dialogs and the exit, before the start-up hook
  // builds the status-bar item.
  manage_gtk_shell_platform(*app_);
  updates::manage_update_platform(*app_, update_platform_(config_));
  bridge_ = std::make_unique<Bridge>(*app_, [this](App& app, Call& call) { return commands_.invoke(app, call); });
  host_->set_bridge(bridge_.get());
}

void Shell::quit_on_signals() {
  signal_sources_[0] = g_unix_signal_add(SIGTERM, on_quit_signal, this);
  signal_sources_[1] = g_unix_signal_add(SIGINT, on_quit_signal, this);
}

int Shell::on_quit_signal(void* data) {
  auto* shell = static_cast<Shell*>(data);
  // With their sources gone GLib gives both signals back their default
  // action, so a second one ends the process even while quitting hangs.
  for (unsigned& source : shell->signal_sources_) {
    if (source != 0) g_source_remove(source);
    source = 0;
  }
  if (std::shared_ptr<AppExit> app_exit = app_exit_of(*shell->app_)) {
    app_exit->exit(0);
  } else {
    g_application_quit(g_application_get_default());
  }
  return G_SOURCE_CONTINUE;  // already removed above
}

void Shell::on_startup(void* application, Shell* shell) {
  shell->start_platform();
  shell->quit_on_signals();
  // The framework creates the windows of the configuration, hidden ones too.
  auto created = shell->windows_->create_window(shell->config_.main_window);
  if (!created.ok()) fatal_stop("error while running Tovlane: " + created.error());
  // A menu-bar application keeps running without visible windows.
  g_application_hold(G_APPLICATION(application));
}

void Shell::set_up(std::optional<std::vector<std::string>> launch_urls) {
  if (links_) return;
  links_ = std::make_unique<DeepLinks>(std::move(launch_urls));
  auto ready = setup_app(*app_, *links_, setup_options_);
  if (!ready.ok()) fatal_stop("Failed to setup app: " + ready.error());
  // Without a tray the menu is out of reach; the user learns how else to
  // get to the settings.
  if (auto missing = missing_system_tray(look_for_system_tray())) std::fprintf(stderr, "%s\n", missing->c_str());
}

// The first start sets up; a later start without links (the user launching
// the app again) opens the settings, the way in that needs no tray.
void Shell::on_activate(void*, Shell* shell) {
  if (!shell->links_) {
    shell->set_up(std::nullopt);
    return;
  }
  (void)show_settings(*shell->app_);
}

void Shell::on_open(void*, void** files, int count, const char*, Shell* shell) {
  std::vector<std::string> urls;
  for (int i = 0; i < count; ++i) {
    char* uri = g_file_get_uri(G_FILE(files[i]));
    if (uri != nullptr) urls.emplace_back(uri);
    g_free(uri);
  }
  if (!shell->links_) {
    shell->set_up(std::move(urls));
  } else {
    shell->links_->deliver(urls);
  }
}

int Shell::run(int argc, char** argv) {
  // Global hotkeys, window placement and the pointer need X11 (XWayland
  // under Wayland).
  gdk_set_allowed_backends("x11");
  GtkApplication* application = gtk_application_new(config_.identifier.c_str(), G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(application, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), this);
  g_signal_connect(application, "open", G_CALLBACK(on_open), this);
  int status = g_application_run(G_APPLICATION(application), argc, argv);
  g_object_unref(application);
  return status;
}

void Shell::end_process() {
  if (app_) app_->stop_workers();
  // Other threads (sign-in links, sync) end with the process: nothing else is
  // torn down around them, and `closed` keeps them away from the database.
  const std::optional<ClosedLists> closed = app_ ? close_lists(*app_) : std::nullopt;
  std::fflush(nullptr);
  std::_Exit(0);
}

int run(int argc, char** argv) {
  AppConfig config = build_app_config_on_large_stack();
  SetupOptions setup;
  setup.version = config.version_text;
  Shell shell(std::move(config), build_command_table(), std::move(setup));
  run_until_quit(shell, argc, argv);
}

void run_until_quit(Shell& shell, int argc, char** argv) {
  int status = shell.run(argc, argv);
  if (status != 0)
    fatal_stop("error while running Tovlane: the application ended with status " + std::to_string(status));
  shell.end_process();
}

}  // namespace tovlane::desktop
