#pragma once
// The application handle that commands, features and threads share: managed
// state, the main thread, the worker pool, events to the pages and windows.
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/expected.h"
#include "core/base/monotonic_clock.h"
#include "desktop/framework/data_dir.h"
#include "desktop/framework/events.h"
#include "desktop/framework/main_thread.h"
#include "desktop/framework/managed_state.h"
#include "desktop/framework/timers.h"
#include "desktop/framework/window_system.h"
#include "desktop/framework/worker_pool.h"

namespace tovlane::desktop {

class App {
 public:
  struct Parts {
    MainThread& main_thread;
    WorkerPool& workers;
    EventEmitter& events;
    WindowSystem& windows;
    Environment environment;
    std::string identifier;  // names the application data directory
    // Uptime for time windows and due times; none: the system's steady clock.
    std::shared_ptr<MonotonicClock> monotonic_clock = nullptr;
    // Main-loop timers; none: a queue on the uptime clock that runs only
    // when its owner runs it (enough for hosts that set no timers).
    std::shared_ptr<Timers> timers = nullptr;
  };

  explicit App(Parts parts) : parts_(std::move(parts)) {
    if (!parts_.monotonic_clock) parts_.monotonic_clock = std::make_shared<SteadyClock>();
    if (!parts_.timers) parts_.timers = std::make_shared<TimerQueue>(*parts_.monotonic_clock);
  }
  // The pool's work uses the managed state, which goes with the App.
  ~App() { stop_workers(); }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  ManagedState& state() { return state_; }
  MainThread& main_thread() { return parts_.main_thread; }
  WorkerPool& workers() { return parts_.workers; }
  EventEmitter& events() { return parts_.events; }
  WindowSystem& windows() { return parts_.windows; }
  const std::string& identifier() const { return parts_.identifier; }
  MonotonicClock& monotonic_clock() { return *parts_.monotonic_clock; }
  Timers& timers() { return *parts_.timers; }

  // Ends the worker pool's work before what it uses goes: tasks not started
  // are dropped, running ones awaited. On the main thread, what they ask of
  // it meanwhile still runs, so none of them waits for it for ever.
  void stop_workers() {
    parts_.workers.shut_down([this] {
      if (parts_.main_thread.is_current()) parts_.main_thread.drain();
    });
  }

  Expected<std::filesystem::path, std::string> data_dir() const {
    return app_data_dir(parts_.environment, parts_.identifier);
  }
  Expected<std::filesystem::path, std::string> config_home() const { return desktop::config_home(parts_.environment); }

 private:
  Parts parts_;
  ManagedState state_;
};

}  // namespace tovlane::desktop
