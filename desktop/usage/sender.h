#pragma once
// How usage bodies leave the computer: `record` hands a body to a Sender and
// returns; one thread of the sender's own posts the bodies one at a time, so
// a stalled endpoint ties up that thread alone, never the worker pool. That
// thread reads the sharing setting again right before each post: a body
// recorded before the user turned sharing off never leaves afterwards.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/base/expected.h"

namespace tovlane::desktop::usage {

// Takes a body to post in the background; never waits, never fails.
class Sender {
 public:
  virtual ~Sender() = default;
  virtual void send(std::string body) = 0;
};

// Posts one body and waits for the answer, which is discarded unread. Gives
// up soon after `cancelled` turns true.
class Poster {
 public:
  virtual ~Poster() = default;
  virtual void post(const std::string& body, const std::atomic<bool>& cancelled) = 0;
};

// Bodies that wait while a post is in flight; more are dropped.
inline constexpr std::size_t kQueuedBodies = 32;

// Whether usage sharing is on now; the posting thread asks right before
// each post.
using SharingSwitch = std::function<bool()>;

// A Sender with one posting thread and a bounded queue.
class QueuedSender final : public Sender {
 public:
  // Starts the posting thread; an error when it cannot be started. A body
  // taken from the queue while `sharing` is off is dropped unsent.
  static Expected<std::shared_ptr<QueuedSender>, std::string> start(std::unique_ptr<Poster> poster,
                                                                     SharingSwitch sharing,
                                                                     std::size_t capacity = kQueuedBodies);
  // Cancels the post in flight, drops what waits and joins the thread.
  ~QueuedSender() override;

  // Queues the body, or drops it when the queue is full.
  void send(std::string body) override;

  QueuedSender(std::unique_ptr<Poster> poster, SharingSwitch sharing, std::size_t capacity);  // use start()

 private:
  void post_all();

  std::unique_ptr<Poster> poster_;
  const SharingSwitch sharing_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> queue_;  // guarded by mutex_
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace tovlane::desktop::usage
