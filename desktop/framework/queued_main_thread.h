#pragma once
// A main thread whose queue is drained by whoever owns it: the GLib loop in
// the app (through a wake-up callback), a test by calling drain().
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "desktop/framework/main_thread.h"

namespace tovlane::desktop {

class QueuedMainThread : public MainThread {
 public:
  // The constructing thread becomes the main thread. `wake` is called (from
  // any thread) when the queue turns non-empty; it must arrange a drain().
  explicit QueuedMainThread(std::function<void()> wake = {});

  bool is_current() const override;
  void post(std::function<void()> task) override;

  // Runs queued tasks, in order, until the queue is empty. Main thread only.
  // Returns how many ran.
  int drain() override;

 private:
  std::thread::id owner_;
  std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;  // guarded by mutex_
};

}  // namespace tovlane::desktop
