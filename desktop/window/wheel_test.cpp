// The wheel window on the in-memory platform: placement next to the point,
// clamping into the work area, events and the focus given back.
#include "desktop/window/wheel.h"

#include <gtest/gtest.h>

#include "desktop/window/display_modes.h"
#include "desktop/window/testing/panel_fixture.h"

namespace tovlane::desktop::wheel {
namespace {

using testing::monitor;
using Event = RecordingEmitter::Event;

// Each test drives the wheel's free functions on the fixture's in-memory app, then reads the
// outcome from the recorded windows and events.
class WheelTest : public testing::PanelFixture {
 protected:
  // Starts with the anchor file given (none: the default top-right) and a
  // glance panel, then creates the wheel.
  void start_with(const std::string& anchor_file = "") {
    if (!anchor_file.empty()) write_anchor_file(anchor_file);
    start();
    // The main panel is shown first because open() measures from its position: a point of (100,
    // 60) with the panel at (910, 10) is (1010, 70) on the screen.
    ASSERT_TRUE(window::show_mode(memory->app, "main", window::Mode::glance, 3, 1, false).ok());
    ASSERT_TRUE(create(memory->app).ok());
  }
  // Returns a copy, so every call reads the state anew. It dereferences the lookup, so the wheel
  // window must exist when this is called.
  MemoryWindowSystem::Window wheel() { return *memory->windows.window("wheel"); }
  // Keeps sending order and drops other events, so tests can count and index the wheel's own.
  std::vector<Event> wheel_events() {
    std::vector<Event> sent;
    for (const Event& event : memory->events.events())
      if (event.name == "wheel-open" || event.name == "wheel-shown") sent.push_back(event);
    return sent;
  }
};

// The vertical "end" is what makes open() place the wheel upward.
constexpr const char* kBottomRight = R"({"monitor":"screen","horizontal":"end","vertical":"end","insetX":10,"insetY":10})";

TEST_F(WheelTest, IsCreatedHiddenAsAPanelAboveTheMainOne) {
  start_with();
  EXPECT_FALSE(wheel().visible);
  EXPECT_EQ(wheel().panel, PanelLevel::pop_up_menu);
  EXPECT_EQ(wheel().spec.page, "wheel.html");
  EXPECT_EQ(wheel().size, (LogicalSize{300, 240}));
  EXPECT_FALSE(wheel().spec.focused);
  // The label is the same both times, so the second call has to fail.
  EXPECT_FALSE(create(memory->app).ok()) << "a second wheel window";
}

// Follows a point from the main panel to the screen, through the clamp, and back into the wheel's
// own coordinates.
TEST_F(WheelTest, OpensNextToThePointInsideTheWorkArea) {
  struct Case {
    const char* name;
    std::string anchor_file;  // the main glance panel: top (910, 10), bottom (910, 588)
    std::vector<Monitor> monitors;
    double x, y;
    PhysicalPoint corner;
    std::string opened;
  };
  const Monitor screen = monitor("screen", {{0, 0}, {1280, 800}});
  // In the first case (1010, 70) less (150, 24) gives the corner (860, 46). Opening upward takes
  // off 240 - 24 = 216 instead, so 688 becomes 472. Near the right edge 1240 - 150 = 1090 is
  // clamped to 1280 - 300 = 980, and the point then lies at 260 in the wheel. In the small work
  // area the corner stays at its start, which puts the point at 310, beyond the wheel's width.
  for (const Case& c : std::vector<Case>{
           {"top anchor", "", {screen}, 100, 60, {860, 46}, R"({"itemId":"i","x":150.0,"y":24.0,"up":false})"},
           {"bottom anchor opens upward", kBottomRight, {screen}, 100, 100, {860, 472},
            R"({"itemId":"i","x":150.0,"y":216.0,"up":true})"},
           {"40 pt from the right edge", "", {screen}, 330, 60, {980, 46},
            R"({"itemId":"i","x":260.0,"y":24.0,"up":false})"},
           {"upward near the top", kBottomRight, {screen}, 100, -500, {860, 0},
            R"({"itemId":"i","x":150.0,"y":88.0,"up":true})"},
           {"work area under 300 x 240", "",
            {Monitor{"screen", {{0, 0}, {1280, 800}}, {{700, 30}, {250, 200}}, 1}}, 100, 60, {700, 30},
            R"({"itemId":"i","x":310.0,"y":40.0,"up":false})"},
           {"huge page coordinates", "", {screen}, 1e308, -1e308, {980, 0},
            R"({"itemId":"i","x":1e+308,"y":-1e+308,"up":false})"},
       }) {
    SCOPED_TRACE(c.name);
    // gtest has already run SetUp for the test, so it is undone before each case begins on a new
    // app; the last case is left to gtest's own TearDown.
    TearDown();
    PanelFixture::SetUp();
    start_with(c.anchor_file);
    // Set after the main panel has its place, so the small work area acts on the wheel's clamp
    // while the point is still measured from (910, 10).
    memory->windows.set_monitors(c.monitors);
    ASSERT_TRUE(open(memory->app, "i", c.x, c.y).ok());
    EXPECT_EQ(wheel().position, c.corner);
    EXPECT_EQ(wheel().size, (LogicalSize{300, 240}));
    EXPECT_TRUE(wheel().visible);
    EXPECT_FALSE(wheel().focused);
    EXPECT_EQ(wheel_events(), (std::vector<Event>{{"wheel-open", c.opened}, {"wheel-shown", "true"}}));
  }
}

// No close comes in between: the point (1030, 80) moves the shown wheel to (880, 56). Index 2 is
// the second opening's "wheel-open", and its centre is unchanged because the wheel moved along
// with the point.
TEST_F(WheelTest, ASecondOpenMovesItAndSendsBothEventsAgain) {
  start_with();
  ASSERT_TRUE(open(memory->app, "a", 100, 60).ok());
  ASSERT_TRUE(open(memory->app, "b", 120, 70).ok());
  EXPECT_EQ(wheel().position, (PhysicalPoint{880, 56}));
  EXPECT_EQ(wheel_events().size(), 4u);
  EXPECT_EQ(wheel_events()[2].payload_json, R"({"itemId":"b","x":150.0,"y":24.0,"up":false})");
}

TEST_F(WheelTest, ClosingHidesAndRefocusesOnlyWhenAskedAndThePanelWasKey) {
  struct Case {
    bool main_key_at_open;
    bool refocus;
    bool main_key_after;
  };
  for (const Case& c : std::vector<Case>{{true, true, true}, {true, false, false}, {false, true, false}}) {
    SCOPED_TRACE(std::to_string(c.main_key_at_open) + "/" + std::to_string(c.refocus));
    TearDown();
    PanelFixture::SetUp();
    start_with();
    // Must come before open(), which records whether the main panel is key at that moment.
    if (c.main_key_at_open) memory->windows.activate("main");
    ASSERT_TRUE(open(memory->app, "i", 100, 60).ok());
    // Takes the focus off the main panel, so finding it focused afterwards shows that close() gave
    // it back.
    memory->windows.activate("wheel");  // a click into the wheel
    ASSERT_TRUE(close(memory->app, c.refocus).ok());
    EXPECT_FALSE(wheel().visible);
    EXPECT_EQ(main().focused, c.main_key_after);
    EXPECT_EQ(wheel_events().back(), (Event{"wheel-shown", "false"}));
  }
}

// Alt+F4 on the wheel closes it as the pointer leaving it does.
TEST_F(WheelTest, ACloseRequestClosesItAsLeavingDoesAndKeepsTheWindowForTheNextOpen) {
  start_with();
  memory->windows.activate("main");
  ASSERT_TRUE(open(memory->app, "i", 100, 60).ok());
  memory->windows.activate("wheel");
  ASSERT_TRUE(memory->windows.request_close("wheel").ok());
  // Checked before wheel() is called, since that helper dereferences the lookup.
  ASSERT_TRUE(memory->windows.window("wheel").has_value()) << "the wheel was closed";
  EXPECT_FALSE(wheel().visible);
  EXPECT_TRUE(main().focused);
  EXPECT_EQ(wheel_events().back(), (Event{"wheel-shown", "false"}));
  ASSERT_TRUE(open(memory->app, "i", 100, 60).ok());
  EXPECT_TRUE(wheel().visible);
}

// A page that loads anew (its web process ended and WebKit brought it back)
// has forgotten the opening: the wheel closes rather than stay on top with
// nothing drawn. A hidden wheel's page loading says nothing.
TEST_F(WheelTest, ItsPageLoadingAnewClosesAShownWheel) {
  start_with();
  // The handler runs close() here too, but a wheel that is not visible returns before any event is
  // sent.
  ASSERT_TRUE(memory->windows.load_page_again("wheel").ok());
  EXPECT_TRUE(wheel_events().empty());
  ASSERT_TRUE(open(memory->app, "i", 100, 60).ok());
  ASSERT_TRUE(memory->windows.load_page_again("wheel").ok());
  EXPECT_FALSE(wheel().visible);
  EXPECT_EQ(wheel_events().back(), (Event{"wheel-shown", "false"}));
  ASSERT_TRUE(open(memory->app, "i", 100, 60).ok());
  EXPECT_TRUE(wheel().visible) << "the window is kept for the next opening";
}

TEST_F(WheelTest, ClosingAHiddenWheelSendsNothingAndMissingWindowsAreNoError) {
  start_with();
  ASSERT_TRUE(close(memory->app, true).ok());
  EXPECT_TRUE(wheel_events().empty());
  // Removes the window itself, so the calls below return success from their has_window checks.
  ASSERT_TRUE(memory->windows.close("wheel").ok());
  EXPECT_TRUE(open(memory->app, "i", 1, 1).ok());
  EXPECT_TRUE(close(memory->app, true).ok());
  EXPECT_TRUE(wheel_events().empty());
}

}  // namespace
}  // namespace tovlane::desktop::wheel
