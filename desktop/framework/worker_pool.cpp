#include "desktop/framework/worker_pool.h"

#include <chrono>
#include <cstdio>
#include <exception>

namespace tovlane::desktop {

WorkerPool::WorkerPool(unsigned threads) {
  if (threads == 0) threads = 1;
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { shut_down(); }

void WorkerPool::spawn(std::function<void()> task) {
  {
    std::lock_guard hold(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(task));
      task = nullptr;
    }
  }
  if (task) return;  // dropped here, outside the lock: its captures may answer a reply
  ready_.notify_one();
}

void WorkerPool::shut_down(const std::function<void()>& while_waiting) {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard hold(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  ready_.notify_all();
  dropped.clear();  // outside the lock, as in spawn()
  {
    std::unique_lock hold(mutex_);
    while (running_ > 0) {
      if (!while_waiting) {
        idle_.wait(hold, [this] { return running_ == 0; });
        break;
      }
      hold.unlock();
      while_waiting();
      hold.lock();
      idle_.wait_for(hold, std::chrono::milliseconds(2), [this] { return running_ == 0; });
    }
  }
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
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
      ++running_;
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
    task = nullptr;  // its captures go before the pool counts it as ended
    {
      std::lock_guard hold(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

}  // namespace tovlane::desktop
