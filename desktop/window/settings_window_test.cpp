/*
 * Runs show_settings, directly and through the open_settings command, on an in-memory app and then
 * reads back the window held under the label "settings". The cases follow the three states the
 * code tells apart: a missing window is created, placed and shown, a hidden one is placed and
 * shown again, and a visible one is only focused. Monitors, panel and title bar have to be set up
 * before the call, since the position is worked out once, during it.
 */
#include "desktop/window/settings_window.h"

#include <gtest/gtest.h>

#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

TEST(ShowSettings, CreatesOneFocusedWindowWithItsSizes) {
  testing::MemoryApp memory;
  ASSERT_TRUE(show_settings(memory.app).ok());
  auto window = memory.windows.window("settings");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->spec.page, "settings.html");
  EXPECT_EQ(window->spec.title, "Tovlane settings");
  EXPECT_EQ(window->size, (LogicalSize{560, 720}));
  EXPECT_EQ(window->spec.min_inner_size, (LogicalSize{460, 420}));
  EXPECT_TRUE(window->visible);
  EXPECT_TRUE(window->focused);
}

TEST(ShowSettings, ASecondCallShowsTheSameWindowAndKeepsItsSize) {
  testing::MemoryApp memory;
  ASSERT_TRUE(open_settings(memory.app, Call{"open_settings", {}, "main", Reply({})}).ok());
  ASSERT_TRUE(memory.windows.set_size("settings", {600, 500}).ok());
  ASSERT_TRUE(memory.windows.hide("settings").ok());
  auto reply = open_settings(memory.app, Call{"open_settings", {}, "main", Reply({})});
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->text(), "null");
  auto window = memory.windows.window("settings");
  // Hiding leaves the window under its label, so the second call takes the branch that creates
  // nothing.
  EXPECT_EQ(window->created, 1);
  EXPECT_TRUE(window->visible);
  EXPECT_TRUE(window->focused);
  // The spec's size isn't applied again to an existing window; only fit_in could resize it, when
  // its frame exceeds the work area.
  EXPECT_EQ(window->size, (LogicalSize{600, 500}));
}

TEST(ShowSettings, AfterTheWindowWasClosedMakesANewOneAtItsFirstSize) {
  testing::MemoryApp memory;
  ASSERT_TRUE(show_settings(memory.app).ok());
  ASSERT_TRUE(memory.windows.set_size("settings", {600, 500}).ok());
  ASSERT_TRUE(memory.windows.close("settings").ok());
  ASSERT_TRUE(show_settings(memory.app).ok());
  auto window = memory.windows.window("settings");
  // Closing frees the label, so the spec is used afresh; the count runs on across windows of the
  // same label.
  EXPECT_EQ(window->created, 2);
  EXPECT_EQ(window->size, (LogicalSize{560, 720}));
}

// Two monitors side by side; the second one's work area leaves a 40 px bar
// at its top.
std::vector<Monitor> two_monitors() {
  Monitor left{"left", {{0, 0}, {1280, 800}}, {{0, 0}, {1280, 800}}, 1.0};
  Monitor right{"right", {{1280, 0}, {1920, 1080}}, {{1280, 40}, {1920, 1040}}, 1.0};
  return {left, right};
}

// As start-up makes it: the main panel, placed at (x, y).
void panel_at(testing::MemoryApp& memory, PhysicalPoint at) {
  WindowSpec main;
  main.label = "main";
  // Hidden is enough: panel_monitor asks whether "main" exists and which monitor it is on, not
  // whether it shows.
  main.visible = false;
  ASSERT_TRUE(memory.windows.create_window(main).ok());
  ASSERT_TRUE(memory.windows.set_position("main", at).ok());
}

TEST(ShowSettings, OpensCentredInTheWorkAreaOfThePanelsMonitorEachTime) {
  testing::MemoryApp memory;
  memory.windows.set_monitors(two_monitors(), 0);
  // x 3000 lies on the right monitor (1280 to 3199), while the left one, index 0, is primary.
  // Falling back to the primary would give x 360 instead of the expected 1960.
  panel_at(memory, {3000, 60});
  const PhysicalPoint centred{1280 + (1920 - 560) / 2, 40 + (1040 - 720) / 2};

  ASSERT_TRUE(show_settings(memory.app).ok());
  EXPECT_EQ(memory.windows.window("settings")->position, centred);
  // Open already: the window stays where the user moved it.
  ASSERT_TRUE(memory.windows.set_position("settings", {1300, 100}).ok());
  ASSERT_TRUE(show_settings(memory.app).ok());
  EXPECT_EQ(memory.windows.window("settings")->position, (PhysicalPoint{1300, 100}));
  // Hidden or closed, it comes back in the middle.
  ASSERT_TRUE(memory.windows.hide("settings").ok());
  ASSERT_TRUE(show_settings(memory.app).ok());
  EXPECT_EQ(memory.windows.window("settings")->position, centred);
  ASSERT_TRUE(memory.windows.close("settings").ok());
  ASSERT_TRUE(show_settings(memory.app).ok());
  EXPECT_EQ(memory.windows.window("settings")->position, centred);
}

TEST(ShowSettings, WithoutAPanelUsesThePrimaryMonitorAndKeepsATallWindowsTopOnScreen) {
  testing::MemoryApp memory;
  std::vector<Monitor> monitors = two_monitors();
  monitors[0].work_area = {{0, 30}, {1280, 690}};  // lower than the window
  memory.windows.set_monitors(monitors, 0);
  ASSERT_TRUE(show_settings(memory.app).ok());
  // fit_in cuts the 720 px page to 690, which leaves nothing to halve, so y stays at the area's
  // top, 30.
  EXPECT_EQ(memory.windows.window("settings")->position, (PhysicalPoint{(1280 - 560) / 2, 30}));
}

// The window manager's title bar comes on top of the page: the whole frame
// is centred, and a window too tall for the work area shrinks to fit in it.
TEST(ShowSettings, CentresTheWholeFrameAndKeepsAllOfItInTheWorkArea) {
  struct Case {
    const char* what;
    uint32_t screen_height;
    uint32_t title_bar;
    PhysicalPoint position;
    LogicalSize size;
  };
  // First case: 720 + 22 = 742 fits in 800, and half of the 58 px left over gives y 29. Second
  // case: 720 + 50 = 770 exceeds 768, so the page shrinks to 768 - 50 = 718 and the frame fills
  // the height from y 0.
  for (const Case& c : {Case{"an 800-px screen, a 22-px title bar", 800, 22, {360, 29}, {560, 720}},
                        Case{"a 768-px screen, a 50-px title bar", 768, 50, {360, 0}, {560, 718}}}) {
    testing::MemoryApp memory;
    const PhysicalRect screen{{0, 0}, {1280, c.screen_height}};
    memory.windows.set_monitors({Monitor{"screen", screen, screen, 1.0}});
    memory.windows.decorate(c.title_bar);
    ASSERT_TRUE(show_settings(memory.app).ok()) << c.what;
    const auto window = memory.windows.window("settings");
    EXPECT_EQ(window->position, c.position) << c.what;
    EXPECT_EQ(window->size, c.size) << c.what;
  }
}

}  // namespace
}  // namespace tovlane::desktop
