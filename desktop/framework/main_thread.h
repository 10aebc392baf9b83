#pragma once
// Run-on-main-thread: window and web-view work must happen on the thread that
// runs the event loop.
#include <functional>
#include <future>
#include <type_traits>

namespace tovlane::desktop {

class MainThread {
 public:
  virtual ~MainThread() = default;

  // Whether the calling thread is the main thread.
  virtual bool is_current() const = 0;

  // Queues `task` for the main thread and returns at once. Tasks run in the
  // order they were queued.
  virtual void post(std::function<void()> task) = 0;

  // Runs the tasks queued so far, in order. Main thread only; for a wait on
  // the main thread that other threads' calls must not block. Returns how
  // many ran.
  virtual int drain() = 0;

  // Runs `task` now when called on the main thread, else queues it without
  // waiting for it.
  void run(std::function<void()> task) {
    if (is_current()) {
      task();
    } else {
      post(std::move(task));
    }
  }

  // Runs `task` on the main thread and waits for its result. For queries from
  // other threads; the main thread must not be waiting for the caller.
  template <class F>
  std::invoke_result_t<F> call(F task) {
    if (is_current()) return task();
    using R = std::invoke_result_t<F>;
    auto promise = std::make_shared<std::promise<R>>();
    std::future<R> result = promise->get_future();
    post([promise, task = std::move(task)]() mutable {
      if constexpr (std::is_void_v<R>) {
        task();
        promise->set_value();
      } else {
        promise->set_value(task());
      }
    });
    return result.get();
  }
};

}  // namespace tovlane::desktop
