/*
 * Opens the list database in real directories on disk and checks both the results and the error
 * texts. Each test points XDG_DATA_HOME at a folder of its own, so the database lands below it in
 * app.tovlane. The later tests go through setup_app and check that Lists can be looked up only
 * once the list has been opened, and that asking for it earlier ends the process.
 */
#include "desktop/state/open_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "desktop/app/setup.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/testing/memory_app.h"

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

class OpenListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    root = fs::temp_directory_path() / ("tovlane-open-list-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
};

TEST_F(OpenListTest, CreatesTheDirectoryWithItsParentsAndTheDatabase) {
  // Neither a nor b exists yet, so opening has to create the whole chain, not just the last
  // folder.
  testing::MemoryApp memory({{"XDG_DATA_HOME", (root / "a" / "b").string()}});
  auto list = open_list(memory.app, default_list_opener());
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_TRUE(fs::is_regular_file(root / "a" / "b" / "app.tovlane" / "tovlane.db"));
}

TEST_F(OpenListTest, OpensAnExistingDirectoryAndDatabase) {
  testing::MemoryApp memory({{"XDG_DATA_HOME", root.string()}});
  { ASSERT_TRUE(open_list(memory.app, default_list_opener()).ok()); }
  // The first list was destroyed with its block, so this opens a database left on disk by an
  // earlier run.
  EXPECT_TRUE(open_list(memory.app, default_list_opener()).ok());
}

TEST_F(OpenListTest, AFileWhereAFolderShouldBeIsTheSystemsError) {
  // The temporary stream closes at the end of the statement, so a regular file named blocker
  // exists before the path is used as a folder.
  std::ofstream(root / "blocker") << "x";
  testing::MemoryApp memory({{"XDG_DATA_HOME", (root / "blocker").string()}});
  auto list = open_list(memory.app, default_list_opener());
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error(), "Not a directory (os error 20)");
}

TEST_F(OpenListTest, TheStoresErrorIsPassedOnUnchanged) {
  testing::MemoryApp memory({{"XDG_DATA_HOME", root.string()}});
  auto list = open_list(memory.app, [](const fs::path&) -> Expected<ListFacade, std::string> {
    return fail(std::string("database disk image is malformed"));
  });
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error(), "database disk image is malformed");
}

// The real start-up steps but for the clock thread and the sync client's
// threads, which would outlive the test's app.
class WithoutClock final : public StartupServices {
 public:
  // An empty result counts as success, so setup_app still runs to its end.
  StepResult start_services(App&, const std::string&) override { return {}; }
  void start_thread(std::function<void()>) override {}
};

TEST_F(OpenListTest, SetupRegistersListsOnlyAfterOpeningTheList) {
  SetupOptions options;
  options.services = std::make_shared<WithoutClock>();
  std::ofstream(root / "blocker") << "x";
  testing::MemoryApp broken({{"XDG_DATA_HOME", (root / "blocker").string()}});
  // The status bar has to be managed before setup_app, whose later steps build the tray on it.
  manage_status_bar(broken.app, std::make_shared<MemoryStatusBar>(broken.main_thread));
  DeepLinks no_links(std::nullopt);
  // The list fails to open, and setup_app returns before it reaches the line that registers Lists.
  EXPECT_FALSE(setup_app(broken.app, no_links, options).ok());
  EXPECT_EQ(lists_lookup(broken.app), nullptr);

  testing::MemoryApp memory({{"XDG_DATA_HOME", root.string()}});
  manage_status_bar(memory.app, std::make_shared<MemoryStatusBar>(memory.main_thread));
  EXPECT_EQ(lists_lookup(memory.app), nullptr);
  DeepLinks links(std::nullopt);
  ASSERT_TRUE(setup_app(memory.app, links, options).ok());
  auto lists = lists_lookup(memory.app);
  ASSERT_NE(lists, nullptr);
  // Both ways of looking up must give the one registered object, not a copy.
  EXPECT_EQ(&require_lists(memory.app), lists.get());
  EXPECT_TRUE(lists->list->lock().ok());
}

TEST(ListsDeathTest, RequiringListsBeforeSetupStops) {
  testing::MemoryApp memory;
  // The death test runs the call in a child process, so the exit with code 101 does not end the
  // test run.
  EXPECT_EXIT((void)require_lists(memory.app), ::testing::ExitedWithCode(101),
              "state\\(\\) called before manage\\(\\) for tovlane::desktop::Lists");
}

}  // namespace
}  // namespace tovlane::desktop
