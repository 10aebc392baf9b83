// The worker thread: tasks run away from the caller, in order, with their
// results and exceptions handed back, and none is lost at destruction.
#include "core/base/worker_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace tovlane {
namespace {

TEST(WorkerThread, RunsTasksInOrderOnItsOwnThreadAndHandsBackWhatTheyGive) {
  WorkerThread worker;
  std::vector<int> order;  // written by the worker only
  std::vector<std::future<std::thread::id>> ran;
  for (int n = 0; n < 50; ++n) {
    ran.push_back(worker.run([&order, n] {
      order.push_back(n);
      return std::this_thread::get_id();
    }));
  }
  auto thrown = worker.run([]() -> int { throw std::runtime_error("failed"); });
  for (auto& id : ran) EXPECT_NE(id.get(), std::this_thread::get_id());
  EXPECT_THROW(thrown.get(), std::runtime_error);
  std::vector<int> expected;
  for (int n = 0; n < 50; ++n) expected.push_back(n);
  EXPECT_EQ(order, expected);
}

TEST(WorkerThread, TheDestructorWaitsForTheTasksHandedOver) {
  int done = 0;
  {
    WorkerThread worker;
    for (int n = 0; n < 20; ++n) {
      (void)worker.run([&done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++done;
      });
    }
  }
  EXPECT_EQ(done, 20);
}

}  // namespace
}  // namespace tovlane
