#pragma once
// The sign-in-link threads: each link signs in on a thread of its own, and
// only a few at once, since each sends its code to the sign-in service as
// soon as it runs.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace tovlane::desktop::account {

// Runs `body` on a new thread that is never joined; throws std::system_error
// when no thread can be started, as std::thread does.
using StartThread = std::function<void(std::function<void()> body)>;
void start_detached(std::function<void()> body);

inline constexpr std::size_t kMostLinkThreads = 8;

class LinkThreads {
 public:
  explicit LinkThreads(StartThread start_thread, std::size_t most = kMostLinkThreads);

  enum class Started { yes, full, failed };
  // Runs `body` on a thread of its own, unless `most` of these threads run
  // already (full) or the thread cannot start (failed: said in one line on
  // standard error, and `body` never runs).
  Started start(std::function<void()> body);
  std::size_t most() const { return most_; }

 private:
  StartThread start_thread_;
  std::size_t most_;
  // Shared with the threads, which may outlive this object.
  std::shared_ptr<std::atomic<std::size_t>> running_ = std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace tovlane::desktop::account
