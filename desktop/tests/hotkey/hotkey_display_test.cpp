// The show-or-hide hotkey on a real X server: keys typed with xdotool reach
// the handler once per press, whatever the lock keys, the layout or the
// key's repeats. Runs in a desktop session of its own: it grabs keys on the
// whole display and changes its keyboard layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "desktop/panel/hotkey_backend.h"
#include "desktop/panel/toggle_shortcut.h"

// Last: Xlib's macros (None, Bool) clash with names above.
#include <X11/Xlib.h>
#include <gtk/gtk.h>

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

class HotkeyDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display: run inside scripts/desktop-session";
    backend = make_x11_hotkey_backend([this] { ++presses; });
    ASSERT_TRUE(backend);
    file = fs::temp_directory_path() / ("tovlane-hotkey-" + std::to_string(::getpid())) / kToggleShortcutFile;
    shortcut = std::make_shared<ToggleShortcut>(file, default_hotkey(), backend);
    shortcut->start();
    ASSERT_TRUE(backend->is_registered(default_hotkey()));
  }
  void TearDown() override {
    shortcut.reset();
    backend.reset();
    fs::remove_all(file.parent_path());
  }

  // Presses counted once everything xdotool sent has been handled: xdotool
  // ends after the server took its keys, a round trip brings their events.
  int presses_after(const std::string& xdotool_args) {
    presses = 0;
    run("xdotool " + xdotool_args);
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return presses;
  }

  std::shared_ptr<HotkeyBackend> backend;
  std::shared_ptr<ToggleShortcut> shortcut;
  fs::path file;
  int presses = 0;
};

TEST_F(HotkeyDisplayTest, EachPressFiresOnceWhateverTheLocksAndRepeats) {
  EXPECT_EQ(presses_after("key shift+super+space"), 1);
  EXPECT_EQ(presses_after("key super+space"), 0);
  EXPECT_EQ(presses_after("key shift+space"), 0);
  // Held long enough for the server to repeat the key.
  EXPECT_EQ(presses_after("keydown shift+super+space sleep 1.5 keyup shift+super+space"), 1);
  EXPECT_EQ(presses_after("key shift+super+space key shift+super+space"), 2);
  // With NumLock and CapsLock on.
  EXPECT_EQ(presses_after("key Num_Lock key Caps_Lock key shift+super+space key Caps_Lock key Num_Lock"), 1);
}

TEST_F(HotkeyDisplayTest, APausedHotkeyFiresNothingUntilResumed) {
  shortcut->pause(true);
  EXPECT_EQ(presses_after("key shift+super+space"), 0);
  shortcut->pause(false);
  EXPECT_EQ(presses_after("key shift+super+space"), 1);
}

TEST_F(HotkeyDisplayTest, KeysAnotherClientHoldsAreRefusedAndTheOldHotkeyStays) {
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const KeyCode t = 20 + 8;
  XGrabKey(other, t, ControlMask | Mod1Mask, DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
  XSync(other, False);

  auto set = shortcut->set(std::string("control+alt+KeyT"));
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error(), "The system did not let Tovlane use Ctrl+Alt+T. Try other keys.");
  EXPECT_FALSE(backend->is_registered(*parse_hotkey("control+alt+KeyT")));
  EXPECT_EQ(presses_after("key shift+super+space"), 1);
  XCloseDisplay(other);

  // Once it let go, the keys are ours, with no combination left over.
  ASSERT_TRUE(shortcut->set(std::string("control+alt+KeyT")).ok());
  EXPECT_EQ(presses_after("key ctrl+alt+t"), 1);
  EXPECT_EQ(presses_after("key shift+super+space"), 0);
}

TEST_F(HotkeyDisplayTest, TheHotkeyIsThePhysicalKeyInAnyLayout) {
  ASSERT_TRUE(shortcut->set(std::string("control+alt+KeyZ")).ok());
  run("setxkbmap de");
  // German keyboards have Y where US ones have Z.
  EXPECT_EQ(presses_after("key ctrl+alt+y"), 1);
  EXPECT_EQ(presses_after("key ctrl+alt+z"), 0);
  run("setxkbmap us");
}

}  // namespace
}  // namespace tovlane::desktop
