// Floating panels by label on the in-memory platform: conversion, focus
// events and the calls on labels that are no panel.
#include "desktop/window/floating_panel.h"

#include <gtest/gtest.h>

#include "desktop/window/testing/panel_fixture.h"

namespace tovlane::desktop::panel {
namespace {

using Event = RecordingEmitter::Event;

class FloatingPanelTest : public testing::PanelFixture {
 protected:
  // The base set-up comes first because it provides `memory`. The wheel is created hidden and as a
  // plain window, so each test decides whether to convert it.
  void SetUp() override {
    PanelFixture::SetUp();
    WindowSpec wheel;
    wheel.label = "wheel";
    wheel.visible = false;
    ASSERT_TRUE(memory->windows.create_window(wheel).ok());
  }
  App& app() { return memory->app; }
};

// Converting a label again must replace its focus handler and not add a second one, or each change
// of "main" would be emitted twice.
TEST_F(FloatingPanelTest, FocusChangesReachThePagesInOrderOnceEachAlsoAfterASecondConversion) {
  ASSERT_TRUE(convert(app(), "main", PanelLevel::status, kPanelFocusEvent).ok());
  ASSERT_TRUE(convert(app(), "wheel", PanelLevel::pop_up_menu, kWheelFocusEvent).ok());
  ASSERT_TRUE(convert(app(), "main", PanelLevel::status, kPanelFocusEvent).ok());
  EXPECT_EQ(memory->windows.window("main")->panel, PanelLevel::status);
  EXPECT_EQ(memory->windows.window("wheel")->panel, PanelLevel::pop_up_menu);

  memory->windows.activate("main");
  EXPECT_TRUE(is_key(app(), "main"));
  // Activating the wheel takes the focus from the main panel, so one call gives two events: false
  // for the panel first, then true for the wheel. Activating nothing afterwards sends the wheel's
  // false.
  memory->windows.activate("wheel");
  memory->windows.activate(std::nullopt);
  EXPECT_FALSE(is_key(app(), "main"));
  EXPECT_EQ(memory->events.events(), (std::vector<Event>{{"panel-focus", "true"},
                                                         {"panel-focus", "false"},
                                                         {"wheel-focus", "true"},
                                                         {"wheel-focus", "false"}}));
}

// The order matters: the event list is checked while still empty after framing and showing, so the
// later true can come only from make_key_window.
TEST_F(FloatingPanelTest, ShowingAndFramingNeverFocusAndMakeKeyWindowDoes) {
  ASSERT_TRUE(convert(app(), "main", PanelLevel::status, kPanelFocusEvent).ok());
  ASSERT_TRUE(set_frame(app(), "main", 910, 10, 360, 202).ok());
  show(app(), "main");
  // This is a copy of the window as it stands now, so the visibility check after hiding has to
  // fetch the window again.
  auto main = *memory->windows.window("main");
  EXPECT_EQ(main.position, (PhysicalPoint{910, 10}));
  EXPECT_EQ(main.size, (LogicalSize{360, 202}));
  EXPECT_TRUE(main.visible);
  EXPECT_FALSE(is_key(app(), "main"));
  EXPECT_TRUE(memory->events.events().empty());

  make_key_window(app(), "main");
  EXPECT_TRUE(is_key(app(), "main"));
  // Hiding the active panel also takes its focus away, which sends the closing false without a
  // separate call.
  hide(app(), "main");
  EXPECT_FALSE(memory->windows.window("main")->visible);
  EXPECT_EQ(memory->events.events(), (std::vector<Event>{{"panel-focus", "true"}, {"panel-focus", "false"}}));
}

// The two labels cover different cases: "wheel" exists but was never converted, while "nowhere"
// has no window. For both, each call must do nothing, so the wheel keeps its position instead of
// moving to (1, 2) and stays hidden.
TEST_F(FloatingPanelTest, ALabelThatIsNoPanelIsLeftAloneWithoutAnError) {
  for (const std::string label : {"wheel", "nowhere"}) {
    EXPECT_TRUE(set_frame(app(), label, 1, 2, 3, 4).ok()) << label;
    show(app(), label);
    make_key_window(app(), label);
    hide(app(), label);
    EXPECT_FALSE(is_key(app(), label)) << label;
  }
  auto wheel = *memory->windows.window("wheel");
  EXPECT_FALSE(wheel.visible);
  EXPECT_EQ(wheel.position, (PhysicalPoint{}));
  EXPECT_TRUE(memory->events.events().empty());
}

// Conversion is the one call here that reports a missing window; the calls tested above pass over
// an unknown label silently.
TEST_F(FloatingPanelTest, ConvertingAMissingWindowFailsWithTheFrameworksText) {
  auto converted = convert(app(), "settings", PanelLevel::status, kPanelFocusEvent);
  ASSERT_FALSE(converted.ok());
  EXPECT_EQ(converted.error(), no_such_window("settings"));
}

}  // namespace
}  // namespace tovlane::desktop::panel
