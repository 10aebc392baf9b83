/*
 * Checks that a registry keeps the first object of a type, finds nothing for an unregistered one,
 * and ends the process when state() is asked for it.
 */
#include "desktop/framework/managed_state.h"

#include <gtest/gtest.h>

namespace tovlane::desktop {
namespace {

struct Counter {
  int value = 0;
};

TEST(ManagedState, KeepsTheFirstObjectOfEachType) {
  ManagedState state;
  auto first = std::make_shared<Counter>(Counter{1});
  EXPECT_TRUE(state.manage(first));
  EXPECT_FALSE(state.manage(std::make_shared<Counter>(Counter{2})));
  // Equal addresses show that the registry shares the caller's object and holds no copy.
  EXPECT_EQ(&state.state<Counter>(), first.get());
  EXPECT_EQ(state.state<Counter>().value, 1);
}

TEST(ManagedState, LookupBeforeRegistrationFindsNothing) {
  ManagedState state;
  EXPECT_EQ(state.try_state<Counter>(), nullptr);
}

TEST(ManagedStateDeathTest, RequiringAMissingObjectStopsWithItsTypeName) {
  ManagedState state;
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_EXIT((void)state.state<Counter>(), ::testing::ExitedWithCode(101),
              "state\\(\\) called before manage\\(\\) for tovlane::desktop::\\(anonymous namespace\\)::Counter");
}

}  // namespace
}  // namespace tovlane::desktop
