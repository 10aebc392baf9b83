#pragma once
// Support for tests that run real GTK windows and web views (under
// scripts/desktop-session): spinning the main loop and running page script.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "desktop/framework/app.h"
#include "desktop/framework/bridge.h"
#include "desktop/framework/command_table.h"
#include "desktop/framework/gtk/glib_main_thread.h"
#include "desktop/framework/gtk/glib_timers.h"
#include "desktop/framework/gtk/gtk_window_system.h"
#include "desktop/framework/gtk/web_view_host.h"
#include "desktop/framework/worker_pool.h"

namespace tovlane::desktop::testing {

// The framework on GTK for one test: the GLib main thread, workers, the
// web-view host with its window system, the application handle, and the
// bridge from the pages to `commands`.
class GtkAppTest : public ::testing::Test {
 protected:
  void start_app(WebViewHost::Options options, Environment environment) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display: run inside scripts/desktop-session";
    main_thread = make_glib_main_thread();
    workers = std::make_unique<WorkerPool>(2);
    host = std::make_unique<WebViewHost>(*main_thread, std::move(options));
    windows = std::make_unique<GtkWindowSystem>(*main_thread, *host);
    app = std::make_unique<App>(
        App::Parts{*main_thread, *workers, *host, *windows, std::move(environment), "app.tovlane", nullptr,
                   std::make_shared<GlibTimers>()});
    bridge = std::make_unique<Bridge>(*app, [this](App& a, Call& call) {
      const bool known = commands.invoke(a, call);
      if (known && heard) heard(call);
      return known;
    });
    host->set_bridge(bridge.get());
  }

  void TearDown() override {
    if (app == nullptr) return;  // the set-up failed (no display)
    app->stop_workers();  // first: a running command may still emit through the host
    host.reset();
  }

  CommandTable commands;
  // Sees each call the table took, once a main command has answered it.
  std::function<void(const Call&)> heard;
  std::unique_ptr<QueuedMainThread> main_thread;
  std::unique_ptr<WorkerPool> workers;
  std::unique_ptr<WebViewHost> host;
  std::unique_ptr<GtkWindowSystem> windows;
  std::unique_ptr<App> app;
  std::unique_ptr<Bridge> bridge;
};

// A call's arguments as JSON: a page's calls carry them as text.
inline nlohmann::json args_of(const Call& call) {
  return call.args_text.empty() ? call.args : nlohmann::json::parse(call.args_text, nullptr, false);
}

// The user's language for web processes started from now on: each takes
// its locale from the process that starts it.
inline void use_language(const char* lang) {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANGUAGE"}) unsetenv(name);
  setenv("LANG", lang, 1);
}

// Runs the default main loop until `done` holds or `timeout` passes. What
// `done` last answered is the answer: asked once more, it could see a later
// state than the one that ended the wait (a window resized since).
template <class F>
bool spin_until(F done, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = done();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  g_source_remove(tick);
  return held;
}

inline void spin_for(std::chrono::milliseconds time) {
  auto until = std::chrono::steady_clock::now() + time;
  spin_until([&] { return std::chrono::steady_clock::now() >= until; }, time + std::chrono::seconds(1));
}

// Runs a shell command while the main loop keeps turning (the window manager
// may wait for our windows to answer); gives its standard output.
inline std::string run(const std::string& command) {
  auto output = std::async(std::launch::async, [command] {
    std::string text;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    return text;
  });
  spin_until([&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
             std::chrono::seconds(60));
  return output.get();
}

// Runs `body` as an async function in the page (so it may await) and returns
// its result as JSON; a thrown error comes back as {"thrown": text}.
inline nlohmann::json run_script(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    nlohmann::json value;
  } outcome;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value == nullptr) {
          out->value = {{"thrown", error != nullptr ? error->message : "?"}};
          g_clear_error(&error);
        } else {
          char* json = jsc_value_to_json(value, 0);
          out->value = json != nullptr ? nlohmann::json::parse(json, nullptr, false) : nlohmann::json();
          g_free(json);
          g_object_unref(value);
        }
        out->done = true;
      },
      &outcome);
  spin_until([&] { return outcome.done; });
  return outcome.value;
}

// Waits until the view shows our page with the bridge in place.
inline bool wait_for_bridge(WebKitWebView* view, std::chrono::milliseconds patience = std::chrono::seconds(15)) {
  return spin_until([&] {
    if (webkit_web_view_is_loading(view)) return false;
    return run_script(view, "return typeof window.__TOVLANE__;") == "object";
  }, patience);
}

}  // namespace tovlane::desktop::testing
