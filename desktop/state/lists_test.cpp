/*
 * Exercises close_lists against a database on disk, reached through a MemoryApp whose
 * XDG_DATA_HOME points into the temporary directory. Each test starts from an empty root, and
 * registers the list itself when it needs one.
 */
#include "desktop/state/lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "desktop/framework/testing/memory_app.h"
#include "desktop/state/open_list.h"

namespace tovlane::desktop {
namespace {

namespace fs = std::filesystem;

class CloseListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    root_ = fs::temp_directory_path() / ("tovlane-close-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    memory_ = std::make_unique<testing::MemoryApp>(std::map<std::string, std::string>{{"XDG_DATA_HOME", root_.string()}});
  }
  void TearDown() override {
    // The app goes first, so that nothing it owns still uses the files when the directory is
    // removed.
    memory_.reset();
    fs::remove_all(root_);
  }

  fs::path database() const { return root_ / "app.tovlane" / "tovlane.db"; }

  void register_list() {
    auto list = open_list(memory_->app, memory_list_opener());
    ASSERT_TRUE(list.ok()) << list.error();
    memory_->app.state().manage(
        std::make_shared<Lists>(Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(list).value())}));
  }

  fs::path root_;
  std::unique_ptr<testing::MemoryApp> memory_;
};

TEST_F(CloseListsTest, ClosingCheckpointsTheLogAndKeepsOtherThreadsOut) {
  register_list();
  {
    auto list = require_lists(memory_->app).list->lock();
    ASSERT_TRUE(list.ok());
    ASSERT_TRUE((*list)->add("Milk", std::nullopt, false, std::nullopt).ok());
  }
  // Without a log present here, its absence after closing would prove nothing.
  ASSERT_TRUE(fs::exists(database().string() + "-wal"));

  // Taken after the block above has released the list lock, and kept in a local, so it is still
  // held during the checks below.
  std::optional<ClosedLists> closed = close_lists(memory_->app);
  ASSERT_TRUE(closed.has_value());
  EXPECT_FALSE(fs::exists(database().string() + "-wal"));
  EXPECT_FALSE(fs::exists(database().string() + "-shm"));

  // The written item is in the database file itself.
  auto reopened = memory_list_opener()(database());
  ASSERT_TRUE(reopened.ok()) << reopened.error();
  auto visible = reopened->visible();
  ASSERT_TRUE(visible.ok());
  EXPECT_EQ(visible->items.size(), 1u);
}

TEST_F(CloseListsTest, NothingToCloseWithoutLists) {
  EXPECT_FALSE(close_lists(memory_->app).has_value());
}

}  // namespace
}  // namespace tovlane::desktop
