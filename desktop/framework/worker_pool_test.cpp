/*
 * Checks how a worker pool ends: running tasks are awaited, queued ones are dropped unrun, and a
 * dropped command still answers. Each test occupies every worker with a blocked task, queues more
 * work behind it, and then shuts the pool down, directly or by destroying a MemoryApp.
 */
#include "desktop/framework/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>

#include "desktop/framework/call.h"
#include "desktop/framework/json_text.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

TEST(WorkerPool, ShuttingDownDropsWorkNotStartedAndWaitsForRunningWork) {
  WorkerPool pool(1);
  std::latch started(1);
  std::promise<void> release;
  std::atomic<bool> running_done{false};
  std::atomic<int> queued_ran{0};
  pool.spawn([&] {
    started.count_down();
    release.get_future().wait();
    running_done = true;
  });
  pool.spawn([&] { ++queued_ran; });
  started.wait();
  bool released = false;
  // The callback runs once the queue has been emptied, so freeing the worker here cannot let the
  // queued task start. It may run several times, and a promise takes only one value, hence the
  // flag.
  pool.shut_down([&] {
    if (!released) release.set_value();
    released = true;
  });
  EXPECT_TRUE(running_done);
  EXPECT_EQ(queued_ran, 0);
  pool.spawn([&] { ++queued_ran; });
  pool.shut_down();
  EXPECT_EQ(queued_ran, 0);
}

TEST(WorkerPool, ADroppedCommandStillAnswersItsPage) {
  WorkerPool pool(1);
  std::latch started(1);
  std::promise<void> release;
  pool.spawn([&] {
    started.count_down();
    release.get_future().wait();
  });
  std::promise<std::string> answer;
  Reply reply([&](bool ok, std::string json) { answer.set_value((ok ? "ok " : "error ") + json); });
  pool.spawn([reply] { reply.resolve(JsonText::null()); });
  // Gives up the test's own handle, so that the queued task holds the last copy and dropping it
  // brings the answer.
  reply = Reply([](bool, std::string) {});
  started.wait();
  bool released = false;
  pool.shut_down([&] {
    if (!released) release.set_value();
    released = true;
  });
  // No waiting is needed: shut_down() destroys dropped tasks on the calling thread before it
  // returns.
  auto answered = answer.get_future();
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(answered.get(), "error \"The command ended without an answer.\"");
}

// Work on the pool may still run when its App is torn down; it must finish
// while the managed state it uses is there, even when it waits for the main
// thread meanwhile (as status-bar and window calls do).
TEST(AppTeardown, RunningWorkFinishesBeforeTheStateGoesAndQueuedWorkNeverRuns) {
  struct Probe {
    std::atomic<bool>* alive;
    ~Probe() { *alive = false; }
  };
  std::atomic<bool> alive{true};
  std::atomic<bool> state_seen{false};
  std::atomic<bool> queued_ran{false};
  std::latch started(2);
  auto memory = std::make_unique<testing::MemoryApp>();
  memory->app.state().manage(std::shared_ptr<Probe>(new Probe{&alive}));
  App& app = memory->app;
  for (int i = 0; i < 2; ++i) {
    app.workers().spawn([&] {
      started.count_down();
      // Nothing drains the main thread before memory.reset(), so both of the pool's workers stay
      // blocked here and the later task stays queued.
      app.main_thread().call([] { return 0; });
      state_seen = alive && app.state().try_state<Probe>() != nullptr;
    });
  }
  started.wait();
  app.workers().spawn([&] { queued_ran = true; });
  memory.reset();
  EXPECT_FALSE(alive);
  EXPECT_TRUE(state_seen);
  EXPECT_FALSE(queued_ran);
}

}  // namespace
}  // namespace tovlane::desktop
