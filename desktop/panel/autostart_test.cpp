// The autostart entry: its Exec value, its on/off rules, and switching it in
// a folder of the test's own.
#include "desktop/panel/autostart.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <gio/gdesktopappinfo.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

// The expected values carry C++ escaping on top of the entry's own: the four backslashes before a
// double quote or dollar sign in a literal are two in the file. The last two cases show that a
// percent sign is doubled with or without quotes, but does not itself cause quoting.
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
  // The byte 0xff never occurs in UTF-8.
  EXPECT_EQ(exec_value("/opt/\xff/tovlane"), std::nullopt);
}

TEST(AutostartTest, AnEntryIsOnUnlessHiddenOrSwitchedOff) {
  EXPECT_TRUE(entry_is_on(*autostart_entry("/usr/bin/tovlane")));
  EXPECT_FALSE(entry_is_on("[Desktop Entry]\nExec=x\nHidden=true\n"));
  EXPECT_FALSE(entry_is_on("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n"));
  // Hidden in another group does not switch the entry off.
  EXPECT_TRUE(entry_is_on("[Desktop Entry]\nExec=x\n[Other]\nHidden=true\n"));
}

// Gives each test a folder path of its own, from the process id and the test's name. The folder is
// not created, so tests also cover enable() making it.
class XdgAutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tovlane-autostart-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have left a folder behind.
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path entry() const { return root / "autostart" / "app.tovlane.desktop"; }
  fs::path root;
};

TEST_F(XdgAutostartTest, EnablingWritesAValidEntryAndDisablingRemovesIt) {
  XdgAutostart autostart(entry(), "/opt/My Apps/tovlane");
  // A missing entry means off, not an error.
  EXPECT_EQ(autostart.is_enabled().value(), false);
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_EQ(autostart.is_enabled().value(), true);
  // Needs the desktop-file-validate tool on the path; without it the shell's exit status is not 0
  // and the check fails.
  EXPECT_EQ(std::system(("desktop-file-validate '" + entry().string() + "'").c_str()), 0);
  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_EQ(autostart.is_enabled().value(), false);
}

// What the desktop's session starter does with the entry: GIO reads the Exec
// value back into the very path. (Not for a "%": GIO looks for the program
// before it turns "%%" back into "%", so it never loads such an entry.)
TEST_F(XdgAutostartTest, TheDesktopLaunchesTheProgramFromAFolderWithReservedCharacters) {
  // Holds spaces and all four characters that need a backslash inside quotes, so both escaping
  // layers must be undone to find the program.
  const fs::path folder = root / "My \"Apps\" $HOME `id` back\\slash";
  const fs::path helper = folder / "tovlane";
  const fs::path ran = root / "ran";
  fs::create_directories(folder);
  // The script writes $0, the path it was started by, without a line break, so that the text can
  // be compared exactly.
  std::ofstream(helper) << "#!/bin/sh\nprintf '%s' \"$0\" > '" << ran.string() << "'\n";
  // Without the execute permission the helper could not be started.
  fs::permissions(helper, fs::perms::owner_all);
  XdgAutostart autostart(entry(), helper);
  ASSERT_TRUE(autostart.enable().ok());

  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry().c_str());
  ASSERT_NE(info, nullptr);
  GError* error = nullptr;
  const bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
  g_object_unref(info);
  ASSERT_TRUE(launched) << error->message;
  // The helper runs on its own; its one write names the path it started as.
  std::string started;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The file may not exist yet or be half written, so it is read again until the whole path is
  // there; after 20 seconds the check below fails with what was read last.
  while (started != helper.string() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(ran, std::ios::binary);
    started.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(started, helper.string());
}

TEST_F(XdgAutostartTest, AnUnwritablePathFailsAndAnUnreadableEntryCannotBeTold) {
  XdgAutostart with_newline(entry(), "/opt/a\nb");
  EXPECT_FALSE(with_newline.enable().ok());
  // The path is refused before any folder is created.
  EXPECT_FALSE(fs::exists(root));

  fs::create_directories(root);
  // An ordinary file where the autostart folder belongs makes creating the folder fail.
  std::ofstream(root / "autostart") << "a file in the folder's place";
  XdgAutostart blocked(entry(), "/usr/bin/tovlane");
  EXPECT_FALSE(blocked.enable().ok());

  fs::remove_all(root);
  // Creates a directory at the entry's own path: it exists but cannot be read as an entry, so the
  // answer is an error rather than off.
  fs::create_directories(entry());
  EXPECT_FALSE(blocked.is_enabled().ok());
}

}  // namespace
}  // namespace tovlane::desktop
