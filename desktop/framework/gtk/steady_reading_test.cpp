// Readings taken in several requests, read again until they agree.
#include "desktop/framework/gtk/steady_reading.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovlane::desktop {
namespace {

struct Case {
  const char* name;
  std::vector<int> readings;  // what each reading gives, in turn
  int expected;
  size_t taken;  // readings used
};

TEST(ReadUntilSteady, GivesTheFirstValueTwoReadingsInARowAgreeOn) {
  for (const Case& c : {
           Case{"steady at once", {7, 7, 9}, 7, 2},
           Case{"a mixed first reading", {5, 7, 7}, 7, 3},
           Case{"mixed twice", {5, 6, 7, 7}, 7, 4},
           Case{"never steady: the last of four", {1, 2, 3, 4, 5}, 4, 4},
       }) {
    SCOPED_TRACE(c.name);
    size_t taken = 0;
    EXPECT_EQ(read_until_steady([&] { return c.readings[taken++]; }), c.expected);
    EXPECT_EQ(taken, c.taken);
  }
}

}  // namespace
}  // namespace tovlane::desktop
