#pragma once
// An App on the in-memory platform, for tests: the test's thread is the main
// thread; drain() runs what other threads posted to it.
#include <map>
#include <string>

#include "desktop/framework/app.h"
#include "desktop/framework/memory/memory_window_system.h"
#include "desktop/framework/memory/recording_emitter.h"
#include "desktop/framework/queued_main_thread.h"
#include "desktop/framework/worker_pool.h"

namespace tovlane::desktop::testing {

struct MemoryApp {
  explicit MemoryApp(std::map<std::string, std::string> environment = {})
      : env(std::move(environment)),
        app(App::Parts{main_thread, workers, events, windows,
                       [this](const char* name) -> std::optional<std::string> {
                         auto found = env.find(name);
                         if (found == env.end()) return std::nullopt;
                         return found->second;
                       },
                       "app.tovlane", uptime, timers}) {}

  // Runs posted main-thread tasks until `done` holds (or a few seconds pass).
  template <class F>
  bool drain_until(F done) {
    for (int i = 0; i < 2000; ++i) {
      main_thread.drain();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Moves the uptime clock on by `by`, running each timer at its instant.
  void advance(std::chrono::steady_clock::duration by) { desktop::advance(*uptime, *timers, by); }

  std::map<std::string, std::string> env;
  std::shared_ptr<ManualMonotonicClock> uptime = std::make_shared<ManualMonotonicClock>();
  std::shared_ptr<TimerQueue> timers = std::make_shared<TimerQueue>(*uptime);
  QueuedMainThread main_thread;
  WorkerPool workers{2};
  RecordingEmitter events;
  MemoryWindowSystem windows;
  App app;
};

}  // namespace tovlane::desktop::testing
