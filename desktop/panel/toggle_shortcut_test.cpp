// The stored toggle shortcut, its registration and the commands' bodies, on
// the in-memory desktop.
#include "desktop/panel/toggle_shortcut.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

// Reads the raw bytes, so a comparison also catches a changed quote or line end. A file that is
// missing reads as an empty string, which is why the tests check separately that no file exists.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ToggleShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time in different
    // processes out of each other's folders.
    root = fs::temp_directory_path() / ("tovlane-shortcut-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fresh();
  }
  // A new app and desktop on an empty data folder.
  void fresh() {
    // Removing a folder that does not exist is no error, so this also works on the first call.
    // Nothing here makes the folder again: store() does, or the code under test.
    fs::remove_all(root);
    memory = std::make_unique<testing::MemoryApp>(std::map<std::string, std::string>{{"XDG_DATA_HOME", root.string()}});
    // The bar is built on the new app's main thread, so the app has to be replaced first.
    bar = std::make_shared<MemoryStatusBar>(memory->main_thread);
    manage_status_bar(memory->app, bar);
    // A new backend also forgets the refusals and registrations of an earlier round.
    backend = std::make_shared<MemoryHotkeyBackend>();
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path file() const { return root / "app.tovlane" / kToggleShortcutFile; }
  // Writes the bytes as given, so a test passes the JSON quotes itself. The temporary stream is
  // closed at the end of its statement, before anything loads the file.
  void store(const std::string& bytes) {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  // Loaded, registered and started, with its status-bar item made.
  ToggleShortcut& start() {
    auto loaded = ToggleShortcut::load(memory->app, backend);
    // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns a reference.
    EXPECT_TRUE(loaded.ok());
    memory->app.state().manage(*loaded);
    (*loaded)->start();
    EXPECT_TRUE(shortcut::menu_item(memory->app).ok());
    // The reference is good until fresh() replaces the app that manages the shortcut.
    return **loaded;
  }
  // A missing item gives "(none)", so a test fails with a readable difference and not on a null
  // item.
  std::string menu_text() { return bar->item("toggle") ? bar->item("toggle")->text() : "(none)"; }
  // Texts in the stored form, such as "control+alt+KeyT", not the label form "Ctrl+Alt+T" that the
  // view and the menu use.
  std::vector<std::string> registered() {
    std::vector<std::string> texts;
    for (const Hotkey& hotkey : backend->registered()) texts.push_back(hotkey_text(hotkey));
    return texts;
  }

  fs::path root;
  std::unique_ptr<testing::MemoryApp> memory;
  std::shared_ptr<MemoryStatusBar> bar;
  std::shared_ptr<MemoryHotkeyBackend> backend;
};

TEST_F(ToggleShortcutTest, LoadingTakesAUsableStoredHotkeyAndElseTheDefaultLeavingTheFileAlone) {
  struct Case {
    std::optional<std::string> bytes;  // none: no file
    const char* label;
    bool is_default;
  };
  // The usable rows show that white space around the JSON string and the case of the key name do
  // not matter: "super+keyk" gives Super+K. The others fall back for different reasons: Shift as
  // the only modifier, text without quotes, two values, an unknown key, an empty file and an
  // unclosed string.
  const Case cases[] = {
      {std::nullopt, "Shift+Super+Space", true},
      {"\"control+alt+KeyT\"", "Ctrl+Alt+T", false},
      {" \n\"super+keyk\"\n ", "Super+K", false},
      {"\"shift+KeyA\"", "Shift+Super+Space", true},
      {"control+alt+KeyT", "Shift+Super+Space", true},
      {"\"control+alt+KeyT\" \"super+KeyK\"", "Shift+Super+Space", true},
      {"\"super+Nonsense\"", "Shift+Super+Space", true},
      {"", "Shift+Super+Space", true},
      {"\"control+alt", "Shift+Super+Space", true},
  };
  for (const Case& c : cases) {
    // Clears the previous case's file, without which a row with no bytes would still find one.
    fs::remove_all(root);
    if (c.bytes) store(*c.bytes);
    auto loaded = ToggleShortcut::load(memory->app, backend);
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ((*loaded)->view(), (ShortcutView{c.label, c.is_default})) << c.bytes.value_or("(no file)");
    if (c.bytes) {
      EXPECT_EQ(read_text(file()), *c.bytes);
    } else {
      // Falling back to the default does not write it down.
      EXPECT_FALSE(fs::exists(file()));
    }
  }
}

TEST_F(ToggleShortcutTest, AFolderInTheFilesPlaceGivesTheDefault) {
  fs::create_directories(file());
  auto loaded = ToggleShortcut::load(memory->app, backend);
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE((*loaded)->view().is_default);
}

TEST_F(ToggleShortcutTest, StartRegistersTheHotkeyAndTheMenuItemNamesIt) {
  store("\"control+alt+KeyT\"");
  start();
  EXPECT_EQ(registered(), std::vector<std::string>{"control+alt+KeyT"});
  EXPECT_EQ(menu_text(), "Show or hide  Ctrl+Alt+T");
}

TEST_F(ToggleShortcutTest, ARefusalAtStartLeavesTheHotkeyCurrentButUnregistered) {
  // Set before start(), which is what tries to register the hotkey.
  backend->refuse(default_hotkey());
  ToggleShortcut& toggle = start();
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(toggle.view(), (ShortcutView{"Shift+Super+Space", true}));
}

TEST_F(ToggleShortcutTest, SettingRegistersStoresAndRenamesAtOnce) {
  ToggleShortcut& toggle = start();
  auto view = toggle.set(std::string("shift+control+alt+super+Digit1"));
  ASSERT_TRUE(view.ok()) << view.error();
  EXPECT_EQ(*view, (ShortcutView{"Ctrl+Alt+Shift+Super+1", false}));
  // The file keeps the modifiers as shift, control, alt, super, while the label puts Ctrl and Alt
  // first and shows Digit1 as 1.
  EXPECT_EQ(read_text(file()), "\"shift+control+alt+super+Digit1\"");
  EXPECT_EQ(registered(), std::vector<std::string>{"shift+control+alt+super+Digit1"});
  EXPECT_EQ(menu_text(), "Show or hide  Ctrl+Alt+Shift+Super+1");

  // Null is the default, written to the file too; setting it again works.
  for (int round = 0; round < 2; ++round) {
    // The second round sets the hotkey that is already registered. A backend may refuse that, as
    // the X11 one does, so it must not surface as an error.
    view = toggle.set(std::nullopt);
    ASSERT_TRUE(view.ok());
    EXPECT_EQ(*view, (ShortcutView{"Shift+Super+Space", true}));
    EXPECT_EQ(read_text(file()), "\"shift+super+Space\"");
    EXPECT_EQ(registered(), std::vector<std::string>{"shift+super+Space"});
  }
}

TEST_F(ToggleShortcutTest, RejectedTextChangesNothing) {
  // A modifier after the key is rejected like an unknown key. "shift+Space" names a known key but
  // lacks a modifier that keeps it from being typed, so it has its own message.
  const std::pair<const char*, const char*> cases[] = {
      {"super+Nonsense", "Tovlane cannot use that key in a shortcut."},
      {"KeyT+control", "Tovlane cannot use that key in a shortcut."},
      {"shift+Space", "Include Super, Ctrl, or Alt in the shortcut, so that its keys still type in other apps."},
  };
  ToggleShortcut& toggle = start();
  for (const auto& [text, message] : cases) {
    auto view = toggle.set(std::string(text));
    ASSERT_FALSE(view.ok()) << text;
    EXPECT_EQ(view.error(), message);
    EXPECT_EQ(registered(), std::vector<std::string>{"shift+super+Space"});
    EXPECT_FALSE(fs::exists(file()));
  }
  // The old hotkey still answers a press, besides being listed.
  EXPECT_TRUE(backend->press(default_hotkey()));
}

TEST_F(ToggleShortcutTest, ASystemRefusalRegistersTheOldHotkeyAgainEvenWhenPaused) {
  for (bool paused : {false, true}) {
    fresh();
    ToggleShortcut& toggle = start();
    backend->refuse(*parse_hotkey("control+alt+KeyT"));
    // In the first round this resumes a shortcut that was never paused, which changes nothing.
    toggle.pause(paused);
    auto view = toggle.set(std::string("control+alt+KeyT"));
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(view.error(), "The system did not let Tovlane use Ctrl+Alt+T. Try other keys.");
    // Holds for the paused round too: the failed set leaves the old hotkey registered although it
    // was not when set() was called.
    EXPECT_EQ(registered(), std::vector<std::string>{"shift+super+Space"}) << paused;
    EXPECT_TRUE(toggle.view().is_default);
    EXPECT_FALSE(fs::exists(file()));
  }
}

TEST_F(ToggleShortcutTest, AFileThatCannotBeWrittenRollsTheNewHotkeyBack) {
  ToggleShortcut& toggle = start();
  // Made after start(), so loading found no file and only the write fails.
  fs::create_directories(file());  // a folder in the file's place
  auto view = toggle.set(std::string("control+alt+KeyT"));
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error(), "Tovlane could not save the shortcut. Check that the disk is not full.");
  EXPECT_EQ(registered(), std::vector<std::string>{"shift+super+Space"});
  EXPECT_EQ(toggle.view(), (ShortcutView{"Shift+Super+Space", true}));
  EXPECT_EQ(menu_text(), "Show or hide  Shift+Super+Space");
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(ToggleShortcutTest, PauseAndResumeLeaveOneRegistration) {
  ToggleShortcut& toggle = start();
  toggle.pause(true);
  EXPECT_TRUE(registered().empty());
  EXPECT_FALSE(backend->press(default_hotkey()));
  toggle.pause(true);
  toggle.pause(false);
  // The repeated resume must not add a second registration, which the one-element list would show.
  toggle.pause(false);
  EXPECT_EQ(registered(), std::vector<std::string>{"shift+super+Space"});

  // A hotkey set while paused is registered at once; resuming keeps one.
  toggle.pause(true);
  ASSERT_TRUE(toggle.set(std::string("super+KeyK")).ok());
  toggle.pause(false);
  EXPECT_EQ(registered(), std::vector<std::string>{"super+KeyK"});
}

TEST_F(ToggleShortcutTest, ClosingTheSettingsWindowResumesAPausedShortcut) {
  auto loaded = ToggleShortcut::load(memory->app, backend);
  ASSERT_TRUE(loaded.ok());
  memory->app.state().manage(*loaded);
  // Given only the app, so the shortcut has to be managed before this call.
  shortcut::start(memory->app);
  ASSERT_EQ(registered(), std::vector<std::string>{"shift+super+Space"});
  auto open = [&](const char* label) {
    WindowSpec spec;
    // Both windows show the same page, so the label is all that tells them apart when one closes.
    spec.label = label;
    spec.page = "settings.html";
    ASSERT_TRUE(memory->windows.create_window(spec).ok());
  };

  // The page paused the hotkey to record keys, and its window closed before
  // it could resume it. Another window closing changes nothing.
  open("settings");
  open("wheel");
  (*loaded)->pause(true);
  ASSERT_TRUE(memory->windows.close("wheel").ok());
  EXPECT_TRUE(registered().empty());
  ASSERT_TRUE(memory->windows.close("settings").ok());
  EXPECT_EQ(registered(), std::vector<std::string>{"shift+super+Space"});
  EXPECT_TRUE(backend->press(default_hotkey()));
}

}  // namespace
}  // namespace tovlane::desktop
