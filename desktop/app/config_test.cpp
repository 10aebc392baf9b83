#include "desktop/app/config.h"

#include <gtest/gtest.h>

#include "desktop/app/toggle_hotkey.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

TEST(AppConfig, HoldsTheIdentityAndTheHiddenMainWindow) {
  AppConfig config = build_app_config();
  EXPECT_EQ(config.product_name, "Tovlane");
  EXPECT_EQ(config.identifier, "app.tovlane");
  EXPECT_EQ(config.version.minor, 1u);
  EXPECT_EQ(config.version.patch, 5u);
  EXPECT_EQ(config.updates.public_key.size(), 152u);
  const WindowSpec& main = config.main_window;
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.inner_size, (LogicalSize{28, 28}));
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.focused);
  EXPECT_FALSE(main.decorated);
  EXPECT_FALSE(main.resizable);
  EXPECT_TRUE(main.transparent && main.always_on_top && main.all_workspaces && main.skip_taskbar);
}

TEST(AppConfig, ThePolicyListsItsDirectivesInOrder) {
  EXPECT_STREQ(kSecurityPolicy,
               "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
               "connect-src 'none'; object-src 'none'; base-uri 'none'; frame-src 'none'; form-action 'none'");
}

TEST(SemanticVersion, ReadsOnlyWellFormedVersions) {
  SemanticVersion version;
  for (const char* good : {"0.1.5", "1.2.3-beta.1", "1.2.3+build.5", "10.20.30-rc.1+x"})
    EXPECT_TRUE(parse_semantic_version(good, version)) << good;
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-a..b", "v1.2.3"})
    EXPECT_FALSE(parse_semantic_version(bad, version)) << bad;
}

TEST(ToggleHotkey, APressEmitsOneToggleAndAReleaseNothing) {
  testing::MemoryApp memory;
  on_toggle_hotkey(memory.app, ShortcutState::pressed);
  on_toggle_hotkey(memory.app, ShortcutState::released);
  auto events = memory.events.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "toggle-hidden");
  EXPECT_EQ(events[0].payload_json, "null");
}

}  // namespace
}  // namespace tovlane::desktop
