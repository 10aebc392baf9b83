/*
 * Checks which thread runs a task and when: directly on the owning thread, queued from others, and
 * with the caller blocked when it wants an answer. The tests play the main thread themselves by
 * calling drain().
 */
#include "desktop/framework/queued_main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tovlane::desktop {
namespace {

TEST(QueuedMainThread, RunsAtOnceOnTheMainThread) {
  QueuedMainThread main;
  bool ran = false;
  main.run([&] { ran = true; });
  EXPECT_TRUE(ran);
  // Zero, because the task ran directly and never entered the queue.
  EXPECT_EQ(main.drain(), 0);
}

TEST(QueuedMainThread, QueuesFromOtherThreadsWithoutWaitingAndKeepsTheirOrder) {
  std::atomic<int> wakes{0};
  QueuedMainThread main([&] { ++wakes; });
  std::vector<int> seen;
  std::thread other([&] {
    EXPECT_FALSE(main.is_current());
    for (int i = 0; i < 100; ++i) main.run([&seen, i] { seen.push_back(i); });
  });
  other.join();
  EXPECT_TRUE(seen.empty());  // nothing ran on the other thread
  // Nothing drains during the loop, so later posts find the queue non-empty and need no further
  // wake.
  EXPECT_GE(wakes.load(), 1);
  EXPECT_EQ(main.drain(), 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(QueuedMainThread, CallFromAnotherThreadWaitsForTheMainThreadsAnswer) {
  QueuedMainThread main;
  std::atomic<bool> answered{false};
  int answer = 0;
  std::thread other([&] {
    // Blocks until the loop below drains the task; joining first would deadlock.
    answer = main.call([&] { return main.is_current() ? 42 : -1; });
    answered = true;
  });
  while (!answered) main.drain();
  other.join();
  EXPECT_EQ(answer, 42);
}

}  // namespace
}  // namespace tovlane::desktop
