// Display modes and the anchored position on the in-memory platform.
#include "desktop/window/display_modes.h"

#include <gtest/gtest.h>

#include "desktop/window/anchored_position.h"
#include "desktop/window/testing/panel_fixture.h"

namespace tovlane::desktop::window {
namespace {

using testing::monitor;

// The height is 50 for the first row, 41 for each further one, 16 per captioned row and 54 for the
// add field unless compact. Three rows with one caption give 50 + 82 + 16 + 54 = 202. Fourteen
// rows count as ten, so with two captions, compact, 50 + 369 + 32 = 451. The largest inputs stop
// at the ten-row height of 633, since both counts are capped before any arithmetic.
TEST(GlanceHeight, CountsRowsUpToTenAndCaptionsUpToTheRows) {
  struct Case {
    uint32_t rows, captions;
    bool compact;
    double height;
  };
  for (const Case& c : std::vector<Case>{{0, 0, true, 50},
                                         {1, 1, false, 120},
                                         {3, 1, false, 202},
                                         {3, 5, true, 180},
                                         {10, 10, false, 633},
                                         {14, 2, true, 451},
                                         {25, 25, true, 579},
                                         {4294967295u, 4294967295u, false, 633}}) {
    EXPECT_EQ(glance_height(c.rows, c.captions, c.compact), c.height) << c.rows << "/" << c.captions << "/" << c.compact;
  }
}

// Both modes have a fixed size, so row counts that would change the glance must leave them as they
// are. The last check shows that the glance takes its height from glance_height.
TEST(ModeSize, MinimalAndTopTenIgnoreTheGlanceArguments) {
  for (auto [rows, captions, compact] : std::vector<std::tuple<uint32_t, uint32_t, bool>>{
           {0, 0, false}, {7, 3, true}, {40, 40, false}}) {
    EXPECT_EQ(mode_size(Mode::minimal, rows, captions, compact), (LogicalSize{28, 28}));
    EXPECT_EQ(mode_size(Mode::top_ten, rows, captions, compact), (LogicalSize{360, 560}));
  }
  EXPECT_EQ(mode_size(Mode::glance, 3, 1, false), (LogicalSize{360, 202}));
}

class AnchoredPositionTest : public testing::PanelFixture {
 protected:
  // There are two layers to unwrap: the result may hold an error, and a good result may hold no
  // position. An error is reported here and then returned as none, so it is never dereferenced.
  std::optional<AnchoredPosition> position_for(double width, double height) {
    auto position = anchored_position(memory->app, "main", width, height);
    EXPECT_TRUE(position.ok());
    return position.ok() ? *position : std::nullopt;
  }
};

// Each case runs through choose_monitor and then place, once per axis. On the scale 2 monitor a 10
// point inset becomes 20 px and 28 points become 56 px, so x is 3840 - 20 - 56 = 3764. With height
// 900 in an area from 30 to 800 the candidate is 800 - 10 - 900 = -110, and the final max lifts it
// to the area's top, 30. A start inset of 5000 is cut back to 1280 - 360 = 920.
TEST_F(AnchoredPositionTest, PlacesThePanelOnTheChosenMonitorsWorkArea) {
  const Monitor left = monitor("left", {{0, 0}, {1280, 800}}, 1, 30);
  const Monitor hidpi = monitor("hidpi", {{1280, 0}, {2560, 1440}}, 2, 60);
  const Monitor nameless = monitor(std::nullopt, {{0, 800}, {1000, 600}});
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    // Index into `monitors` of the primary one; it decides the result just where neither the
    // anchor's name nor the window's position finds a monitor.
    size_t primary;
    // Where the window stands before the query, which selects its current monitor. At (-5000,
    // -5000) it is on none of them, so the choice falls through to the primary.
    PhysicalPoint window_at;
    Anchor anchor;
    LogicalSize size;
    std::optional<AnchoredPosition> expected;
  };
  const std::vector<Case> cases = {
      {"default anchor", {left}, 0, {0, 0}, {}, {28, 28}, AnchoredPosition{{1242, 40}, 1}},
      {"scale 2: right edge 20 px inside", {left, hidpi}, 0, {0, 0}, {"hidpi", Edge::end, Edge::start, 10, 10},
       {28, 28}, AnchoredPosition{{1280 + 2560 - 20 - 56, 60 + 20}, 2}},
      {"bottom left grows upward", {left}, 0, {0, 0}, {std::nullopt, Edge::start, Edge::end, 10, 10}, {360, 560},
       AnchoredPosition{{10, 800 - 10 - 560}, 1}},
      {"vanished monitor: the window's own", {left, hidpi}, 0, {1500, 100}, {"gone", Edge::end, Edge::start, 10, 10},
       {28, 28}, AnchoredPosition{{3764, 80}, 2}},
      {"vanished monitor, window on none: the primary", {left, hidpi}, 1, {-5000, -5000},
       {"gone", Edge::end, Edge::start, 10, 10}, {28, 28}, AnchoredPosition{{3764, 80}, 2}},
      {"nameless monitors never match", {nameless, left}, 1, {-5000, -5000},
       {"", Edge::start, Edge::start, 0, 0}, {28, 28}, AnchoredPosition{{0, 30}, 1}},
      {"taller than the work area: its top", {left}, 0, {0, 0}, {std::nullopt, Edge::end, Edge::end, 10, 10},
       {360, 900}, AnchoredPosition{{910, 30}, 1}},
      {"inset over the work area: flush opposite", {left}, 0, {0, 0},
       {std::nullopt, Edge::end, Edge::end, 5000, 9000}, {360, 202}, AnchoredPosition{{0, 30}, 1}},
      {"inset over the work area from the start", {left}, 0, {0, 0},
       {std::nullopt, Edge::start, Edge::start, 5000, 9000}, {360, 202}, AnchoredPosition{{920, 598}, 1}},
      {"huge sizes saturate", {left}, 0, {0, 0}, {std::nullopt, Edge::end, Edge::end, 1e300, -1e300},
       {1e300, 1e300}, AnchoredPosition{{0, 30}, 1}},
      {"no monitor at all", {}, 0, {0, 0}, {}, {28, 28}, std::nullopt},
  };
  // The placement has to be registered before the first query, because anchored_position reads the
  // anchor from the app's state.
  Placement& placement = start();
  for (const Case& c : cases) {
    // Monitors, window position and anchor are all set again for each case, so no case depends on
    // what the one before it left behind.
    memory->windows.set_monitors(c.monitors, c.primary);
    ASSERT_TRUE(memory->windows.set_position("main", c.window_at).ok());
    placement.save(c.anchor);
    EXPECT_EQ(position_for(c.size.width, c.size.height), c.expected) << c.name;
  }
}

class ShowModeTest : public testing::PanelFixture {
 protected:
  // The default arguments describe a glance of three rows, one captioned, with the add field: 360
  // x 202 points.
  WindowResult<void> show(Mode mode, uint32_t rows = 3, uint32_t captions = 1, bool compact = false) {
    return show_mode(memory->app, "main", mode, rows, captions, compact);
  }
};

// The default anchor keeps the panel 10 points from the right and top edges, so its left edge
// moves with the width: 1280 - 10 - 28 = 1242 for minimal and 1280 - 10 - 360 = 910 for the wider
// modes. Going back to minimal at the end must land on 1242 again, which shows that placing the
// panel does not shift its anchor.
TEST_F(ShowModeTest, EachModeSizesPlacesAndShowsThePanelWithoutFocusingIt) {
  Placement& placement = start();
  struct Case {
    Mode mode;
    PhysicalPoint position;
    LogicalSize size;
  };
  for (const Case& c : std::vector<Case>{{Mode::minimal, {1242, 10}, {28, 28}},
                                         {Mode::glance, {910, 10}, {360, 202}},
                                         {Mode::top_ten, {910, 10}, {360, 560}},
                                         {Mode::minimal, {1242, 10}, {28, 28}}}) {
    // The clock moves on before each mode, so the quiet time checked below must come from this
    // call and cannot be left over from the last one.
    memory->uptime->advance(std::chrono::seconds(1));
    ASSERT_TRUE(show(c.mode).ok());
    EXPECT_EQ(main().position, c.position);
    EXPECT_EQ(main().size, c.size);
    EXPECT_TRUE(main().visible);
    EXPECT_FALSE(main().focused);
    EXPECT_EQ(placement.last_placed(), c.position);
    EXPECT_EQ(placement.quiet_until(), memory->uptime->now() + kQuietWindow);
  }
  EXPECT_EQ(main().raised, 1);  // shown once; later modes leave its stacking alone
  // A focus change would have been emitted as an event, so an empty list also rules out a brief
  // activation that the `focused` check would miss.
  EXPECT_TRUE(memory->events.events().empty());
}

// show_mode returns for hidden before it adopts a drag or records a placement. The clock is
// advanced first so that a wrongly renewed quiet time would differ from the saved one. The row
// arguments passed with hidden must not resize the panel either.
TEST_F(ShowModeTest, HiddenHidesAndLeavesTheFrameAndThePlacementStateAlone) {
  Placement& placement = start();
  ASSERT_TRUE(show(Mode::glance).ok());
  const auto quiet = placement.quiet_until();
  memory->uptime->advance(std::chrono::seconds(1));
  ASSERT_TRUE(show(Mode::hidden, 9, 9, true).ok());
  EXPECT_FALSE(main().visible);
  EXPECT_EQ(main().position, (PhysicalPoint{910, 10}));
  EXPECT_EQ(main().size, (LogicalSize{360, 202}));
  EXPECT_EQ(placement.quiet_until(), quiet);
  EXPECT_EQ(placement.anchor(), Anchor{});

  // Showing again uses the new row counts, not those from before hiding: 50 + 16 + 54 = 120.
  ASSERT_TRUE(show(Mode::glance, 1, 1, false).ok());
  EXPECT_TRUE(main().visible);
  EXPECT_EQ(main().size, (LogicalSize{360, 120}));
}

// With both axes anchored to the end edge, a larger size moves the top-left corner while the
// bottom-right corner stays at (1270, 790): y is 800 - 10 - 28 = 762 for minimal and 800 - 10 -
// 560 = 230 for top ten.
TEST_F(ShowModeTest, ABottomRightPanelKeepsItsCornerAsItGrowsUpAndLeft) {
  // The file has to exist before start(), so that the placement begins with this anchor instead of
  // the default one.
  write_anchor_file(R"({"monitor":"screen","horizontal":"end","vertical":"end","insetX":10,"insetY":10})");
  start();
  ASSERT_TRUE(show(Mode::minimal).ok());
  EXPECT_EQ(main().position, (PhysicalPoint{1242, 762}));
  ASSERT_TRUE(show(Mode::top_ten).ok());
  EXPECT_EQ(main().position, (PhysicalPoint{910, 230}));
  EXPECT_EQ(main().size, (LogicalSize{360, 560}));
}

// The position is worked out in the monitor's pixels: 1280 - 20 - 56 = 1204 across and 20 down.
// show_mode then divides it by the scale factor reported for the window, while the size goes to
// the frame in points as it is.
TEST_F(ShowModeTest, OnAScaledMonitorTheFrameIsSetInLogicalPoints) {
  memory->windows.set_monitors({monitor("screen", {{0, 0}, {1280, 800}}, 2)});
  start();
  ASSERT_TRUE(show(Mode::minimal).ok());
  // The in-memory window has scale 1, so the logical frame is what it records.
  EXPECT_EQ(main().position, (PhysicalPoint{1204, 20}));
  EXPECT_EQ(main().size, (LogicalSize{28, 28}));
}

// Without a monitor there is no work area to anchor to, so show_mode takes its set_size branch.
// That branch records no placement, hence the empty last_placed, but the panel is still shown.
TEST_F(ShowModeTest, WithoutAMonitorTheSizeChangesWhereThePanelStands) {
  memory->windows.set_monitors({});
  Placement& placement = start();
  ASSERT_TRUE(memory->windows.set_position("main", {50, 60}).ok());
  ASSERT_TRUE(show(Mode::top_ten).ok());
  EXPECT_EQ(main().position, (PhysicalPoint{50, 60}));
  EXPECT_EQ(main().size, (LogicalSize{360, 560}));
  EXPECT_TRUE(main().visible);
  EXPECT_EQ(placement.last_placed(), std::nullopt);
}

// The placement is loaded and registered by hand here instead of through start(), so the window is
// never converted to a panel. set_frame and show leave such a label alone without an error, which
// is why show_mode still succeeds.
TEST_F(ShowModeTest, AWindowThatIsNoPanelIsNeitherMovedNorShown) {
  auto loaded = Placement::load(memory->app);
  ASSERT_TRUE(loaded.ok());
  memory->app.state().manage(*loaded);
  ASSERT_TRUE(show(Mode::glance).ok());
  EXPECT_FALSE(main().visible);
  EXPECT_EQ(main().size, (LogicalSize{28, 28}));
  EXPECT_EQ(main().raised, 0);
}

// The error has to come back before the frame is set, because set_frame and show work on the main
// panel whatever label was passed. Hidden is checked separately since it returns early, straight
// from the window system's hide.
TEST_F(ShowModeTest, AMissingWindowFailsWithTheFrameworksText) {
  start();
  auto shown = show_mode(memory->app, "nowhere", Mode::minimal, 0, 0, false);
  ASSERT_FALSE(shown.ok());
  EXPECT_EQ(shown.error(), no_such_window("nowhere"));
  auto hidden = show_mode(memory->app, "nowhere", Mode::hidden, 0, 0, false);
  ASSERT_FALSE(hidden.ok());
  EXPECT_EQ(hidden.error(), no_such_window("nowhere"));
}

}  // namespace
}  // namespace tovlane::desktop::window
