// The jiggle's steps on the in-memory platform, 45 ms apart on a manual clock.
#include "desktop/window/jiggle.h"

#include <gtest/gtest.h>

#include "desktop/window/display_modes.h"
#include "desktop/window/pointer_tracking.h"
#include "desktop/window/testing/panel_fixture.h"

namespace tovlane::desktop::window {
namespace {

using namespace std::chrono_literals;
using testing::monitor;

class JiggleTest : public testing::PanelFixture {
 protected:
  // The x of each step, then where the panel rests.
  std::vector<int32_t> shake() {
    // The first step runs within this call, so the list starts with the first offset, not with the
    // resting position.
    jiggle(memory->app, "main");
    std::vector<int32_t> xs{main().position.x};
    // Nine offsets need eight more timer runs. The ninth run finds none left and moves nothing, so
    // the last two of the ten values are equal.
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(main().position.y, anchored_y);
      memory->advance(kJiggleStep);
      xs.push_back(main().position.x);
    }
    return xs;
  }
  // The y that must hold during the whole shake; 10 fits the default anchor at scale 1, and a test
  // with another scale sets its own.
  int32_t anchored_y = 10;
};

// The glance rests at 1280 - 10 - 360 = 910, so the offsets -7, 7, -6 give 903, 917, 904. If the
// pointer tick took a step for a user's drag, the anchor would change and a file would be saved;
// both are checked after a further second.
TEST_F(JiggleTest, ShakesSidewaysAroundTheAnchorAndEndsOnIt) {
  Placement& placement = start();
  track_pointer(memory->app);  // the tick must neither adopt nor undo the shake
  ASSERT_TRUE(show_mode(memory->app, "main", Mode::glance, 3, 1, false).ok());
  memory->advance(1s);
  EXPECT_EQ(shake(), (std::vector<int32_t>{903, 917, 904, 916, 906, 914, 908, 912, 910, 910}));
  memory->advance(1s);
  EXPECT_EQ(main().position, (PhysicalPoint{910, 10}));
  EXPECT_EQ(placement.anchor(), Anchor{});
  EXPECT_FALSE(std::filesystem::exists(anchor_path()));
}

// Offsets are in points, so at scale 2 the first one, -7, becomes -14 px. The expected values are
// built from the position shown before the shake.
TEST_F(JiggleTest, MovesTwiceThePixelsAtScale2) {
  memory->windows.set_monitors({monitor("screen", {{0, 0}, {2560, 1600}}, 2)});
  start();
  ASSERT_TRUE(show_mode(memory->app, "main", Mode::minimal, 0, 0, false).ok());
  const PhysicalPoint at = main().position;
  anchored_y = at.y;
  std::vector<int32_t> expected;
  for (int offset : {-14, 14, -12, 12, -8, 8, -4, 4, 0, 0}) expected.push_back(at.x + offset);
  EXPECT_EQ(shake(), expected);
}

// The size query fails on every step, so no move is tried. The second is longer than the whole
// series of 45 ms steps, so the chain runs to its end.
TEST_F(JiggleTest, AMissingWindowSkipsEveryMove) {
  start();
  jiggle(memory->app, "nowhere");
  memory->advance(1s);
  EXPECT_FALSE(memory->windows.has_window("nowhere"));
}

}  // namespace
}  // namespace tovlane::desktop::window
