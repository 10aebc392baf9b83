/*
 * Checks the screen text for given monitors, then for the primary monitor of an in-memory window
 * system, including the case of no monitor at all.
 */
#include "desktop/usage/screen.h"

#include <gtest/gtest.h>

#include "desktop/framework/memory/memory_window_system.h"

namespace tovlane::desktop::usage {
namespace {

Monitor monitor(uint32_t width, uint32_t height, double scale) {
  Monitor m;
  m.frame = PhysicalRect{{0, 0}, {width, height}};
  // Half the size and moved down, so a measurement taken from the work area would not match the
  // expected text.
  m.work_area = PhysicalRect{{0, 30}, {width / 2, height / 2}};  // never the measure
  m.scale = scale;
  return m;
}

TEST(ScreenTest, FullSizeOverScaleRoundedHalvesAwayFromZero) {
  // With scale 1.5, 2560 becomes 1706.67 and rounds to 1707, while 1440 divides evenly to 960.
  const std::vector<std::pair<Monitor, std::optional<std::string>>> cases = {
      {monitor(3024, 1964, 2), "1512x982"},
      {monitor(1920, 1080, 1), "1920x1080"},
      {monitor(15115, 9825, 10), "1512x983"},  // 1511.5 and 982.5
      {monitor(15114, 9824, 10), "1511x982"},  // 1511.4 and 982.4
      {monitor(2560, 1440, 1.5), "1707x960"},
      {monitor(1920, 1080, 0), std::nullopt},
  };
  for (const auto& [screen, text] : cases) EXPECT_EQ(screen_text(screen), text) << screen.scale;
  EXPECT_EQ(screen_text(std::nullopt), std::nullopt);
}

TEST(ScreenTest, MeasuresThePrimaryMonitor) {
  MemoryWindowSystem windows;
  // Index 1 makes the second monitor primary; taking the first would give "1920x1080".
  windows.set_monitors({monitor(1920, 1080, 1), monitor(3024, 1964, 2)}, 1);
  EXPECT_EQ(measure_screen(windows), "1512x982");
  windows.set_monitors({});
  EXPECT_EQ(measure_screen(windows), std::nullopt);
}

}  // namespace
}  // namespace tovlane::desktop::usage
