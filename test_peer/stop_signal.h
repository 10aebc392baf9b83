#pragma once
// Waits that end early when the peer stops, so a stalled or dripping answer
// never holds up shutting the peer down.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tovlane::test_peer {

class StopSignal {
 public:
  // Waits `duration`; false when the peer stopped (before or during the wait).
  bool wait_for(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, duration, [this] { return stopping_; });
  }
  bool stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
};

}  // namespace tovlane::test_peer
