#pragma once
// Tells whoever keeps something that belongs to the stored session (the
// event stream's connection) that the session changed. The store announces
// every change of its credential item on the thread making it, which holds
// the list lock; listeners only note it or signal, and never take that lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace tovlane::store {

class SessionChanges {
 public:
  using Listener = std::function<void()>;

  // Moves with every change. Read together with the session (under the list
  // lock), it tells later whether that session is still the stored one.
  std::uint64_t generation() const { return generation_.load(); }

  // `listener` runs after every later change until it is unsubscribed;
  // unsubscribing waits for a run under way.
  std::uint64_t subscribe(Listener listener);
  void unsubscribe(std::uint64_t subscription);

  // The session was written or removed.
  void changed();

 private:
  std::atomic<std::uint64_t> generation_{0};
  std::mutex mutex_;
  std::uint64_t next_subscription_ = 0;       // guarded by mutex_
  std::map<std::uint64_t, Listener> listeners_;  // guarded by mutex_
};

}  // namespace tovlane::store
