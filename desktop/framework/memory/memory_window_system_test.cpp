// The in-memory window system's panels behave as the X11 ones do, so that
// tests of the host on it can see what a user would.
#include "desktop/framework/memory/memory_window_system.h"

#include <gtest/gtest.h>

#include <functional>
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

// As X does, only a real change of what the pointer tick reads calls the
// handler waiting for the next change: a test of the tick on this platform
// then sees a wake-up that the tick would miss on a real desktop.
TEST(MemoryWindowChanges, OnlyARealChangeCallsTheWaitingHandler) {
  struct Case {
    const char* what;
    std::function<void(MemoryWindowSystem&)> act;
    bool heard;
  };
  const Monitor screen{"screen", {{0, 0}, {1280, 800}}, {{0, 0}, {1280, 800}}, 1};
  const std::vector<Case> cases = {
      {"the same position", [](MemoryWindowSystem& w) { (void)w.set_position("main", {10, 10}); }, false},
      {"another position", [](MemoryWindowSystem& w) { (void)w.set_position("main", {11, 10}); }, true},
      {"the same size", [](MemoryWindowSystem& w) { (void)w.set_size("main", {28, 28}); }, false},
      {"another size", [](MemoryWindowSystem& w) { (void)w.set_size("main", {28, 30}); }, true},
      {"the same panel frame", [](MemoryWindowSystem& w) { w.set_panel_frame("main", {10, 10, 28, 28}); }, false},
      {"another panel frame", [](MemoryWindowSystem& w) { w.set_panel_frame("main", {10, 10, 360, 202}); }, true},
      {"the same pointer", [](MemoryWindowSystem& w) { w.set_pointer(PhysicalPoint{5, 5}); }, false},
      {"another pointer", [](MemoryWindowSystem& w) { w.set_pointer(PhysicalPoint{5, 6}); }, true},
      {"no pointer", [](MemoryWindowSystem& w) { w.set_pointer(std::nullopt); }, true},
      {"a warp nobody hears", [](MemoryWindowSystem& w) { w.warp_pointer(PhysicalPoint{15, 15}); }, false},
      {"the same monitors", [&](MemoryWindowSystem& w) { w.set_monitors({screen}); }, false},
      {"other monitors", [](MemoryWindowSystem& w) {
         w.set_monitors({Monitor{"wide", {{0, 0}, {1920, 1080}}, {{0, 0}, {1920, 1080}}, 1}});
       }, true},
      {"shown", [](MemoryWindowSystem& w) { w.show_panel("main"); }, true},
  };
  for (const Case& c : cases) {
    MemoryWindowSystem windows;
    WindowSpec spec;
    spec.label = "main";
    spec.inner_size = {28, 28};
    spec.visible = false;
    ASSERT_TRUE(windows.create_window(spec).ok());
    ASSERT_TRUE(windows.make_panel("main", PanelLevel::status, [](bool) {}).ok());
    ASSERT_TRUE(windows.set_position("main", {10, 10}).ok());
    windows.set_pointer(PhysicalPoint{5, 5});
    windows.set_monitors({screen});
    int heard = 0;
    windows.notify_next_change([&] { ++heard; });
    c.act(windows);
    EXPECT_EQ(heard, c.heard ? 1 : 0) << c.what;
  }
}

// Without a way to hear moves (X without XInput 2), the window system calls
// the handler back at once, so that the caller looks again.
TEST(MemoryWindowChanges, WithoutHearingMovesTheHandlerIsCalledBackAtOnce) {
  MemoryWindowSystem windows;
  windows.hear_moves(false);
  int heard = 0;
  windows.notify_next_change([&] { ++heard; });
  EXPECT_EQ(heard, 1);
  windows.set_pointer(PhysicalPoint{5, 6});
  EXPECT_EQ(heard, 1) << "called once only";
}

}  // namespace
}  // namespace tovlane::desktop
