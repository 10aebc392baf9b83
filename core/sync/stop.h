#pragma once
// The stop signal of the client's two loops. The app never raises it (the
// loops run for the life of the process); tests do, to end their loops.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tovlane {

class Stop {
 public:
  bool is_stopped() const {
    std::lock_guard hold(mutex_);
    return stopped_;
  }

  // Waits until the flag is raised or `duration` has passed; the flag.
  bool wait(std::chrono::milliseconds duration) const {
    std::unique_lock hold(mutex_);
    raised_.wait_for(hold, duration, [&] { return stopped_; });
    return stopped_;
  }

  // Raises the flag. A sync loop waiting for a wake-up notices it at its
  // next wake-up: call Client::wake after raising.
  void raise() {
    {
      std::lock_guard hold(mutex_);
      stopped_ = true;
    }
    raised_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable raised_;
  bool stopped_ = false;  // guarded by mutex_
};

}  // namespace tovlane
