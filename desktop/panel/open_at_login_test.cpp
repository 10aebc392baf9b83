// The "Open at login" item over an in-memory desktop: on once at the first
// start, then the user's choice.
#include "desktop/panel/open_at_login.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

// Each start builds a new app, while `desktop` and the folder live through the whole test. That is
// how a second start sees the setting and the marker left by the first.
class OpenAtLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("tovlane-login-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier process with the same id may have left a folder behind, and its marker would hide
    // a first start.
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // One start of the app: the item, made as start-up makes it.
  std::shared_ptr<MenuItem> start() {
    // The variable moves the data folder into the test's own root, which is where marker() looks.
    memory = std::make_unique<testing::MemoryApp>(std::map<std::string, std::string>{{"XDG_DATA_HOME", root.string()}});
    manage_status_bar(memory->app, std::make_shared<MemoryStatusBar>(memory->main_thread));
    auto item = login::menu_item(memory->app, desktop);
    EXPECT_TRUE(item.ok());
    return item.ok() ? *item : nullptr;
  }
  fs::path marker() const { return root / "app.tovlane" / kOpenAtLoginMarker; }

  fs::path root;
  std::shared_ptr<MemoryLoginItems> desktop = std::make_shared<MemoryLoginItems>();
  std::unique_ptr<testing::MemoryApp> memory;
};

TEST_F(OpenAtLoginTest, TheFirstStartSwitchesItOnOnceAndLaterStartsKeepTheUsersChoice) {
  auto item = start();
  EXPECT_TRUE(desktop->enabled);
  EXPECT_TRUE(item->is_checked());
  ASSERT_TRUE(fs::is_regular_file(marker()));
  EXPECT_EQ(fs::file_size(marker()), 0u);

  // menu_clicked goes by the desktop's state and sets the mark from it, so the test need not flip
  // the item first.
  login::menu_clicked(memory->app);
  EXPECT_FALSE(desktop->enabled);
  EXPECT_FALSE(item->is_checked());

  // The marker now exists, so this start leaves the user's "off" alone.
  item = start();
  EXPECT_FALSE(desktop->enabled);
  EXPECT_FALSE(item->is_checked());
  login::menu_clicked(memory->app);
  EXPECT_TRUE(item->is_checked());
}

TEST_F(OpenAtLoginTest, ARefusedSwitchShowsTheUnchangedStateAndWritesNoMarker) {
  // Enabling fails before the marker is written, which leaves the first start to be tried again.
  desktop->refuse = true;
  auto item = start();
  EXPECT_FALSE(item->is_checked());
  EXPECT_FALSE(fs::exists(marker()));
  login::menu_clicked(memory->app);
  EXPECT_FALSE(item->is_checked());
}

// The check asks only whether the path has a status, so a folder stops the switching on as a file
// would.
TEST_F(OpenAtLoginTest, AFolderInTheMarkersPlaceCountsAsPresent) {
  fs::create_directories(marker());
  auto item = start();
  EXPECT_FALSE(desktop->enabled);
  EXPECT_FALSE(item->is_checked());
}

// The desktop's setting is on, but a state that cannot be read counts as off, so the item must be
// unchecked.
TEST_F(OpenAtLoginTest, WhenTheDesktopCannotTellItIsOff) {
  desktop->enabled = true;
  desktop->unknown = true;
  fs::create_directories(marker().parent_path());
  auto item = start();
  EXPECT_FALSE(item->is_checked());
}

}  // namespace
}  // namespace tovlane::desktop
