// A close request on the main panel, on the in-memory platform.
#include "desktop/window/main_panel_close.h"

#include <gtest/gtest.h>

#include "desktop/window/display_modes.h"
#include "desktop/window/testing/panel_fixture.h"

namespace tovlane::desktop::window {
namespace {

using Event = RecordingEmitter::Event;

class MainPanelCloseTest : public testing::PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    start();
    ASSERT_TRUE(hide_main_panel_on_close_request(memory->app).ok());
  }
  std::vector<Event> toggles() {
    std::vector<Event> sent;
    for (const Event& event : memory->events.events())
      if (event.name == "toggle-hidden") sent.push_back(event);
    return sent;
  }
};

// The page hears what the toggle shortcut sends and hides the window itself.
TEST_F(MainPanelCloseTest, AShownPanelIsKeptAndThePageToldToHideAsTheShortcutDoes) {
  for (Mode mode : {Mode::minimal, Mode::glance, Mode::top_ten}) {
    ASSERT_TRUE(show_mode(memory->app, "main", mode, 3, 1, false).ok());
    const size_t before = toggles().size();
    ASSERT_TRUE(memory->windows.request_close("main").ok());
    ASSERT_TRUE(memory->windows.window("main").has_value()) << "the panel was closed";
    EXPECT_TRUE(main().visible);
    EXPECT_EQ(toggles().size(), before + 1);
  }
  EXPECT_EQ(toggles().back(), (Event{"toggle-hidden", "null"}));
}

// A second toggle would bring a hidden panel back.
TEST_F(MainPanelCloseTest, AHiddenPanelStaysHidden) {
  ASSERT_TRUE(show_mode(memory->app, "main", Mode::hidden, 3, 1, false).ok());
  ASSERT_TRUE(memory->windows.request_close("main").ok());
  EXPECT_TRUE(memory->windows.window("main").has_value());
  EXPECT_TRUE(toggles().empty());
}

}  // namespace
}  // namespace tovlane::desktop::window
