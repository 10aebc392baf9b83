/*
 * Pins the built-in values by building the real configuration and comparing it with literals, so
 * changing a constant means changing it here too. The hotkey test runs its handler against an
 * in-memory app and reads back the recorded events.
 */
#include "desktop/app/config.h"

#include <gtest/gtest.h>

#include "desktop/app/toggle_hotkey.h"
#include "desktop/updates/release_signature.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

TEST(AppConfig, HoldsTheIdentityAndTheHiddenMainWindow) {
  AppConfig config = build_app_config();
  EXPECT_EQ(config.product_name, "Tovlane");
  EXPECT_EQ(config.identifier, "app.tovlane");
  EXPECT_EQ(config.version.minor, 1u);
  EXPECT_EQ(config.version.patch, 5u);
  // The length catches a lost or added character, and the next line checks that the release reader
  // accepts the text.
  EXPECT_EQ(config.updates.public_key.size(), 152u);
  EXPECT_TRUE(updates::read_release_key(config.updates.public_key).ok());
  EXPECT_EQ(config.updates.endpoint, "https://tovlane.app/updates/linux/latest.json");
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
  // The header joins the policy from adjacent literals, so comparing the whole text catches a
  // space or semicolon lost at a join.
  EXPECT_STREQ(kSecurityPolicy,
               "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
               "connect-src 'none'; object-src 'none'; base-uri 'none'; frame-src 'none'; form-action 'none'");
}

TEST(ToggleHotkey, APressEmitsOneToggleAndAReleaseNothing) {
  testing::MemoryApp memory;
  on_toggle_hotkey(memory.app, ShortcutState::pressed);
  on_toggle_hotkey(memory.app, ShortcutState::released);
  auto events = memory.events.events();
  // Stops the test on a wrong count, because events[0] below needs an entry.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "toggle-hidden");
  EXPECT_EQ(events[0].payload_json, "null");
}

}  // namespace
}  // namespace tovlane::desktop
