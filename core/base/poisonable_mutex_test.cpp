/*
 * Drives the mutex through its guards, whose destructor decides between a plain release and
 * poisoning. A guard keeps the lock until its scope closes, so a test that locks twice on one
 * thread must let the first guard go before it locks again.
 */
#include "core/base/poisonable_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace tovlane {
namespace {

TEST(PoisonableMutexTest, GuardGivesTheValue) {
  // The arguments are forwarded in parentheses, so this is three sevens, not the list {3, 7}; the
  // push then makes four.
  PoisonableMutex<std::vector<int>> mutex(3, 7);
  {
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.ok());
    (*guard)->push_back(8);
  }
  auto guard = mutex.lock();
  ASSERT_TRUE(guard.ok());
  EXPECT_EQ((*guard)->size(), 4u);
}

TEST(PoisonableMutexTest, HolderLeavingByAnExceptionPoisonsIt) {
  PoisonableMutex<int> mutex(0);
  try {
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.ok());
    **guard = 1;
    // The guard saw 0 uncaught exceptions when it locked and sees 1 when unwinding destroys it, so
    // it poisons.
    throw std::runtime_error("half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(mutex.is_poisoned());
  EXPECT_FALSE(mutex.lock().ok());
  EXPECT_FALSE(mutex.lock().ok());  // stays poisoned, and was not left locked
}

TEST(PoisonableMutexTest, LockingInsideACatchHandlerDoesNotPoison) {
  // An exception already in flight when the lock is taken is not the holder's.
  PoisonableMutex<int> mutex(0);
  struct LocksDuringUnwinding {
    PoisonableMutex<int>* mutex;
    ~LocksDuringUnwinding() {
      // The count is already 1 here and still 1 at release, so nothing is poisoned.
      auto guard = mutex->lock();
      if (guard.ok()) **guard = 5;
    }
  };
  try {
    LocksDuringUnwinding locker{&mutex};
    throw std::runtime_error("elsewhere");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(mutex.is_poisoned());
}

TEST(PoisonableMutexTest, SerialisesHolders) {
  PoisonableMutex<int> mutex(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        auto guard = mutex.lock();
        ++**guard;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(**mutex.lock(), 4000);
}

}  // namespace
}  // namespace tovlane
