/*
 * Tasks posted from any thread wait in a locked queue until the owning thread drains them in
 * order.
 */
#include "desktop/framework/queued_main_thread.h"

#include <cassert>
#include <utility>

namespace tovlane::desktop {

QueuedMainThread::QueuedMainThread(std::function<void()> wake)
    : owner_(std::this_thread::get_id()), wake_(std::move(wake)) {}

bool QueuedMainThread::is_current() const { return std::this_thread::get_id() == owner_; }

void QueuedMainThread::post(std::function<void()> task) {
  bool was_empty;
  {
    std::lock_guard hold(mutex_);
    was_empty = queue_.empty();
    queue_.push_back(std::move(task));
  }
  // Only the post that finds the queue empty wakes the owner, since one drain takes everything
  // queued. Called after the lock is released, so the callback may itself use the queue.
  if (was_empty && wake_) wake_();
}

int QueuedMainThread::drain() {
  assert(is_current());
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard hold(mutex_);
      if (queue_.empty()) return ran;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();  // outside the lock: a task may post more
    ++ran;
  }
}

}  // namespace tovlane::desktop
