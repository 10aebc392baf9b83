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
  EXPECT_EQ(window->created, 1);
  EXPECT_TRUE(window->visible);
  EXPECT_TRUE(window->focused);
  EXPECT_EQ(window->size, (LogicalSize{600, 500}));
}

TEST(ShowSettings, AfterTheWindowWasClosedMakesANewOneAtItsFirstSize) {
  testing::MemoryApp memory;
  ASSERT_TRUE(show_settings(memory.app).ok());
  ASSERT_TRUE(memory.windows.set_size("settings", {600, 500}).ok());
  ASSERT_TRUE(memory.windows.close("settings").ok());
  ASSERT_TRUE(show_settings(memory.app).ok());
  auto window = memory.windows.window("settings");
  EXPECT_EQ(window->created, 2);
  EXPECT_EQ(window->size, (LogicalSize{560, 720}));
}

}  // namespace
}  // namespace tovlane::desktop
