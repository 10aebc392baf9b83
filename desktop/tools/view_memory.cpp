// Measures what the app's web views cost: prints the proportional set size
// (PSS) of this process and every process under it (the web and network
// processes) with the main window alone, then with the settings and wheel
// windows created too. A measurement, not a test: run scripts/measure-memory.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/app/config.h"
#include "desktop/framework/gtk/glib_main_thread.h"
#include "desktop/framework/gtk/gtk_window_system.h"
#include "desktop/framework/gtk/web_view_host.h"
#include "desktop/window/settings_window.h"
#include "desktop/window/wheel.h"

namespace {

using namespace tovlane::desktop;
namespace fs = std::filesystem;

// Parent of every process, from /proc/PID/stat (the field after the name).
std::map<int, int> parents() {
  std::map<int, int> parent_of;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    int parent = 0;
    rest >> state >> parent;
    parent_of[std::stoi(name)] = parent;
  }
  return parent_of;
}

long pss_kib(int pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value;
      return value;
    }
    rollup.ignore(1 << 20, '\n');
  }
  return 0;
}

// This process and all its descendants: (pid, name, PSS in KiB).
void report(const char* what) {
  const std::map<int, int> parent_of = parents();
  std::set<int> tree{static_cast<int>(getpid())};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parent_of) {
      if (tree.count(parent) && tree.insert(pid).second) grew = true;
    }
  }
  long total = 0;
  std::printf("%s\n", what);
  for (int pid : tree) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    const long kib = pss_kib(pid);
    total += kib;
    std::printf("  %-24s %7d %8.1f MB\n", name.c_str(), pid, kib / 1024.0);
  }
  std::printf("  %-24s %7s %8.1f MB\n", "total", "", total / 1024.0);
}

// Runs the main loop for a while, so pages load and memory settles.
void spin(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
}

void wait_loaded(WebViewHost& host, const std::string& label) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until && webkit_web_view_is_loading(host.view(label)))
    g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  auto main_thread = make_glib_main_thread();
  AppConfig config = build_app_config();
  WebViewHost host(*main_thread, WebViewHost::Options{config.pages, config.security_policy, [](const std::string&) {}});
  GtkWindowSystem windows(*main_thread, host);
  const auto settle = std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 3000);

  for (const WindowSpec& spec : {config.main_window}) {
    if (!windows.create_window(spec).ok()) return 1;
    wait_loaded(host, spec.label);
  }
  spin(settle);
  report("main window only:");
  for (const WindowSpec& spec : {settings_window_spec(), wheel::window_spec()}) {
    if (!windows.create_window(spec).ok()) return 1;
    wait_loaded(host, spec.label);
  }
  spin(settle);
  report("main, settings and wheel windows:");
  return 0;
}
