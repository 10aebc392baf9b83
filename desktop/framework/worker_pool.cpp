#include "desktop/framework/worker_pool.h"

#include <cstdio>
#include <exception>

namespace tovlane::desktop {

WorkerPool::WorkerPool(unsigned threads) {
  if (threads == 0) threads = 1;
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::spawn(std::function<void()> task) {
  {
    std::lock_guard hold(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock hold(mutex_);
      ready_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A failing task must not take the worker (or the process) with it; its
    // reply, if any, is answered by the reply's own guard.
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "a background task failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "a background task failed\n");
    }
  }
}

}  // namespace tovlane::desktop
