/*
 * Runs the message over hand-made facts, with no bus or display: none is expected when a host or
 * an XEmbed tray is present, otherwise the one for the first missing link.
 */
#include "desktop/framework/gtk/system_tray.h"

#include <gtest/gtest.h>

namespace tovlane::desktop {
namespace {

TEST(MissingSystemTray, SaysWhatIsMissingOnlyWhenNeitherKindOfTrayIsThere) {
  struct Case {
    SystemTrayFacts facts;
    std::optional<std::string> missing;  // a part of the line
  };
  const Case cases[] = {
      {{true, true, true, false}, std::nullopt},
      // The AppIndicator falls back to an XEmbed tray.
      {{true, false, false, true}, std::nullopt},
      {{false, false, false, true}, std::nullopt},
      {{true, false, false, false}, "no StatusNotifierItem host on the session bus (nothing owns "
                                    "org.kde.StatusNotifierWatcher) and no XEmbed tray on the display"},
      {{true, true, false, false}, "(org.kde.StatusNotifierWatcher has none registered)"},
      {{false, false, false, false}, "no session bus and no XEmbed tray"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> line = missing_system_tray(c.facts);
    // Ends the whole test on a mismatch, because the checks below dereference both optionals. Past
    // it, an absent line means that none was expected.
    ASSERT_EQ(line.has_value(), c.missing.has_value()) << line.value_or("none");
    if (!line) continue;
    // Only a fragment is compared, so each case pins the part that sets it apart.
    EXPECT_NE(line->find(*c.missing), std::string::npos) << *line;
    EXPECT_EQ(line->find('\n'), std::string::npos) << "one line";
    EXPECT_NE(line->find("Start tovlane again to open its settings."), std::string::npos) << *line;
  }
}

}  // namespace
}  // namespace tovlane::desktop
