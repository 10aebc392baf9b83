// The autostart entry: its Exec value, its on/off rules, and switching it in
// a folder of the test's own.
#include "desktop/panel/autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

TEST(AutostartTest, ExecValuesAreQuotedAndEscapedAsDesktopEntriesNeed) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/tovlane", "/usr/bin/tovlane"},
      {"/opt/My Apps/tovlane", "\"/opt/My Apps/tovlane\""},
      {"/opt/a\"b/tovlane", "\"/opt/a\\\\\"b/tovlane\""},
      {"/opt/$HOME/tovlane", "\"/opt/\\\\$HOME/tovlane\""},
      {"/opt/a`b/tovlane", "\"/opt/a\\\\`b/tovlane\""},
      {"/opt/a\\b/tovlane", "\"/opt/a\\\\\\\\b/tovlane\""},
      {"/opt/100%/tovlane", "/opt/100%%/tovlane"},
      {"/opt/100% sure/tovlane", "\"/opt/100%% sure/tovlane\""},
  };
  for (const auto& [path, value] : cases) EXPECT_EQ(exec_value(path), std::optional<std::string>(value)) << path;
  EXPECT_EQ(exec_value("/opt/a\nb/tovlane"), std::nullopt);
  EXPECT_EQ(exec_value("/opt/\xff/tovlane"), std::nullopt);
}

TEST(AutostartTest, AnEntryIsOnUnlessHiddenOrSwitchedOff) {
  EXPECT_TRUE(entry_is_on(*autostart_entry("/usr/bin/tovlane")));
  EXPECT_FALSE(entry_is_on("[Desktop Entry]\nExec=x\nHidden=true\n"));
  EXPECT_FALSE(entry_is_on("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n"));
  EXPECT_TRUE(entry_is_on("[Desktop Entry]\nExec=x\n[Other]\nHidden=true\n"));
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tovlane-autostart-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path entry() const { return root / "autostart" / "app.tovlane.desktop"; }
  fs::path root;
};

TEST_F(XdgAutostartTest, EnablingWritesAValidEntryAndDisablingRemovesIt) {
  XdgAutostart autostart(entry(), "/opt/My Apps/tovlane");
  EXPECT_EQ(autostart.is_enabled().value(), false);
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_EQ(autostart.is_enabled().value(), true);
  EXPECT_EQ(std::system(("desktop-file-validate '" + entry().string() + "'").c_str()), 0);
  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_EQ(autostart.is_enabled().value(), false);
}

TEST_F(XdgAutostartTest, AnUnwritablePathFailsAndAnUnreadableEntryCannotBeTold) {
  XdgAutostart with_newline(entry(), "/opt/a\nb");
  EXPECT_FALSE(with_newline.enable().ok());
  EXPECT_FALSE(fs::exists(root));

  fs::create_directories(root);
  std::ofstream(root / "autostart") << "a file in the folder's place";
  XdgAutostart blocked(entry(), "/usr/bin/tovlane");
  EXPECT_FALSE(blocked.enable().ok());

  fs::remove_all(root);
  fs::create_directories(entry());
  EXPECT_FALSE(blocked.is_enabled().ok());
}

}  // namespace
}  // namespace tovlane::desktop
