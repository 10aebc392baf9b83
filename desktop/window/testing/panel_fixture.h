#pragma once
// The main panel on the in-memory platform: a data folder of its own, the
// registered placement state and a converted "main" window, for tests of
// placement and display modes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "desktop/framework/testing/memory_app.h"
#include "desktop/window/anchor_file.h"
#include "desktop/window/floating_panel.h"
#include "desktop/window/placement.h"

namespace tovlane::desktop::testing {

// A monitor whose work area is its frame less `top` physical pixels.
inline Monitor monitor(std::optional<std::string> name, PhysicalRect frame, double scale = 1, int32_t top = 0) {
  PhysicalRect area = frame;
  area.position.y += top;
  area.size.height -= static_cast<uint32_t>(top);
  return Monitor{std::move(name), frame, area, scale};
}

class PanelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("tovlane-panel-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(data_dir());
    memory = std::make_unique<MemoryApp>(std::map<std::string, std::string>{{"XDG_DATA_HOME", root.string()}});
    WindowSpec panel;  // as the configuration makes it: small and hidden
    panel.label = "main";
    panel.page = "index.html";
    panel.inner_size = {28, 28};
    panel.visible = false;
    panel.focused = false;
    ASSERT_TRUE(memory->windows.create_window(panel).ok());
    memory->windows.set_monitors({monitor("screen", {{0, 0}, {1280, 800}})});
  }
  void TearDown() override {
    memory.reset();
    std::filesystem::remove_all(root);
  }

  std::filesystem::path data_dir() const { return root / "app.tovlane"; }
  std::filesystem::path anchor_path() const { return data_dir() / window::kAnchorFileName; }
  void write_anchor_file(const std::string& text) const { std::ofstream(anchor_path(), std::ios::binary) << text; }

  // Loads and registers the placement state, then converts "main".
  window::Placement& start() {
    auto loaded = window::Placement::load(memory->app);
    EXPECT_TRUE(loaded.ok());
    memory->app.state().manage(*loaded);
    EXPECT_TRUE(panel::convert(memory->app, "main", PanelLevel::status, panel::kPanelFocusEvent).ok());
    return **loaded;
  }

  MemoryWindowSystem::Window main() { return *memory->windows.window("main"); }

  std::filesystem::path root;
  std::unique_ptr<MemoryApp> memory;
};

}  // namespace tovlane::desktop::testing
