// The in-memory window system's panels behave as the X11 ones do, so that
// tests of the host on it can see what a user would.
#include "desktop/framework/memory/memory_window_system.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovlane::desktop {
namespace {

class MemoryPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* label : {"main", "wheel"}) {
      WindowSpec spec;
      spec.label = label;
      spec.visible = false;
      ASSERT_TRUE(windows.create_window(spec).ok());
      ASSERT_TRUE(windows.make_panel(label, PanelLevel::status, [this, label = std::string(label)](bool key) {
                          heard.push_back(label + (key ? " key" : " not key"));
                        }).ok());
    }
  }

  MemoryWindowSystem windows;
  std::vector<std::string> heard;
};

TEST_F(MemoryPanelsTest, MakingAHiddenPanelKeyLeavesItHiddenAndUnfocused) {
  windows.make_key("main");
  EXPECT_FALSE(windows.window("main")->visible);
  EXPECT_FALSE(windows.is_key("main"));

  windows.show_panel("main");
  windows.activate("main");
  ASSERT_TRUE(windows.hide("main").ok());
  windows.make_key("main");  // as the wheel closing hands the focus back
  EXPECT_FALSE(windows.window("main")->visible);
  EXPECT_FALSE(windows.is_key("main"));
  EXPECT_EQ(heard, (std::vector<std::string>{"main key", "main not key"}));

  windows.show_panel("main");
  windows.make_key("main");
  EXPECT_TRUE(windows.is_key("main"));
}

TEST_F(MemoryPanelsTest, OnlyShowingAHiddenPanelBringsItToTheFront) {
  windows.show_panel("main");
  windows.show_panel("wheel");
  windows.show_panel("main");  // the panel page's own mode change
  EXPECT_EQ(windows.window("main")->raised, 1);
  EXPECT_EQ(windows.window("wheel")->raised, 1);

  ASSERT_TRUE(windows.hide("main").ok());
  windows.show_panel("main");
  EXPECT_EQ(windows.window("main")->raised, 2);
}

}  // namespace
}  // namespace tovlane::desktop
