#pragma once
// The runtime for asynchronous commands: a few threads that take tasks in
// order. A task that wants to answer on the main thread posts its answer there.
// Work must not outlive what it uses: whoever owns that (the App) shuts the
// pool down before it goes.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tovlane::desktop {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();  // shut_down() without waiting help
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task`. After shut_down() the task is dropped unrun.
  void spawn(std::function<void()> task);

  // Ends the pool's work: tasks not started yet are dropped (a dropped
  // command's reply answers that it ended without an answer), running ones
  // are awaited, the threads joined. `while_waiting` runs between short
  // waits, so that a running task may wait for the caller's thread (a task
  // asking the main thread for something). Later calls do nothing.
  void shut_down(const std::function<void()>& while_waiting = {});

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable idle_;             // a running task ended
  std::deque<std::function<void()>> queue_;  // guarded by mutex_
  unsigned running_ = 0;                     // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace tovlane::desktop
