// Deriving an anchor from where a window stands on its monitor.
#include "desktop/window/anchor.h"

#include <gtest/gtest.h>

namespace tovlane::desktop::anchor {
namespace {

using window::Anchor;
using window::Edge;

// The inset runs from the chosen edge of the work area to the same edge of the window, divided by
// the scale: at scale 2, x 1221 plus width 56 ends 3 px before 1280, which gives 1.5. An exact tie
// goes to the start edge, and a window sticking out of the area gets 0 instead of a negative
// inset.
TEST(AnchorFor, PicksTheNearerEdgePerAxisAndMeasuresInLogicalPoints) {
  const PhysicalRect area{{0, 30}, {1280, 770}};  // below a 30 px top bar
  struct Case {
    const char* name;
    PhysicalRect window;
    double scale;
    Anchor anchor;
  };
  const std::vector<Case> cases = {
      // Work area centre (640, 415): a 100 x 100 window centred on it.
      {"centre on centre", {{590, 365}, {100, 100}}, 1, {"screen", Edge::start, Edge::start, 590, 335}},
      {"5 px past the right edge", {{1000, 700}, {285, 50}}, 1, {"screen", Edge::end, Edge::end, 0, 50}},
      {"scale 2, top 40 px down", {{100, 70}, {56, 56}}, 2, {"screen", Edge::start, Edge::start, 50, 20.0}},
      {"odd offsets stay fractional", {{1221, 37}, {56, 56}}, 2, {"screen", Edge::end, Edge::start, 1.5, 3.5}},
      {"above and left of the area", {{-40, 0}, {20, 20}}, 1, {"screen", Edge::start, Edge::start, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(anchor_for(c.window, area, "screen", c.scale), c.anchor) << c.name;
}

// The window's right edge lies near 6147483000, beyond both 32-bit ranges, so the sum has to be
// made in a wider type. A wrapped sum could pick the start edge or give a large inset instead of
// end and 0.
TEST(AnchorFor, AMonitorWithoutANameGivesNoneAndFarPositionsDoNotOverflow) {
  const PhysicalRect area{{2147483000, 0}, {600, 600}};
  Anchor anchor = anchor_for({{2147483000, 10}, {4000000000u, 10}}, area, std::nullopt, 1);
  EXPECT_EQ(anchor.monitor, std::nullopt);
  EXPECT_EQ(anchor.horizontal, Edge::end);
  EXPECT_EQ(anchor.inset_x, 0);
}

}  // namespace
}  // namespace tovlane::desktop::anchor
