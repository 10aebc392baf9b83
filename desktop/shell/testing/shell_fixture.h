#pragma once
// Test support for the shell's features: an app on the in-memory platform
// (status bar, dialogs, exit) with a real list in a temporary folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "desktop/framework/memory/memory_dialogs.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/memory/recording_app_exit.h"
#include "desktop/framework/testing/memory_app.h"
#include "desktop/state/lists.h"
#include "desktop/state/open_list.h"

namespace tovlane::desktop::testing {

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    folder_ = std::filesystem::temp_directory_path() /
              ("tovlane-shell-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder_);
    manage_status_bar(app(), bar_);
    manage_dialogs(app(), dialogs_);
    manage_app_exit(app(), exit_);
  }
  ~ShellTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  App& app() { return memory_.app; }
  const std::filesystem::path& folder() const { return folder_; }

  // Opens tovlane.db in the temporary folder and registers it as `Lists`.
  void register_lists() {
    auto facade = memory_list_opener()(folder_ / "tovlane.db");
    ASSERT_TRUE(facade.ok()) << facade.error();
    lists_ = std::make_shared<Lists>(
        Lists{std::make_shared<PoisonableMutex<ListFacade>>(std::move(facade).value())});
    app().state().manage(lists_);
  }

  // Runs `body` with the list held; a failed lock fails the test.
  void with_list(const std::function<void(Tovlane&)>& body) {
    auto list = lists_->list->lock();
    ASSERT_TRUE(list.ok());
    body(**list);
  }

  // A holder that ends by an exception leaves `Lists` poisoned.
  void poison_lists() {
    try {
      auto list = lists_->list->lock();
      throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
  }

  // Drops a table behind the store's back, so that every list query fails.
  static void break_database(const std::filesystem::path& database) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DROP TABLE pending_commands", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  // Renames a table behind the store's back: every list query fails until
  // it is renamed back.
  static void rename_table(const std::filesystem::path& database, const std::string& from, const std::string& to) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    const std::string sql = "ALTER TABLE " + from + " RENAME TO " + to;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  std::vector<RecordingEmitter::Event> events() { return memory_.events.events(); }

  MemoryApp memory_;
  std::shared_ptr<MemoryStatusBar> bar_ = std::make_shared<MemoryStatusBar>(memory_.main_thread);
  std::shared_ptr<MemoryDialogs> dialogs_ = std::make_shared<MemoryDialogs>();
  std::shared_ptr<RecordingAppExit> exit_ = std::make_shared<RecordingAppExit>();
  std::shared_ptr<Lists> lists_;

 private:
  std::filesystem::path folder_;
};

}  // namespace tovlane::desktop::testing
