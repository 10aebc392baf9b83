#pragma once
// Test support for usage reporting: a shell app with a real list, an
// in-memory sender, a set clock and zone, and a usage thread whose pauses
// the test paces and which ends with the test.
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/clock.h"
#include "core/list/local_zone.h"
#include "desktop/shell/testing/shell_fixture.h"
#include "desktop/usage/sharing.h"
#include "desktop/usage/testing/memory_sender.h"
#include "desktop/usage/usage.h"

namespace tovlane::desktop::usage::testing {

// The usage thread's pauses: each waits until the test lets one more day
// count run, or ends the thread.
class Pace {
 public:
  bool pause() {
    std::unique_lock hold(mutex_);
    ++reached_;
    changed_.notify_all();
    changed_.wait(hold, [this] { return permits_ > 0 || stopped_; });
    if (stopped_) return false;
    --permits_;
    return true;
  }

  // Waits until the thread has paused `count` times in all.
  bool reached(int count) {
    std::unique_lock hold(mutex_);
    return changed_.wait_for(hold, std::chrono::seconds(10), [&] { return reached_ >= count; });
  }

  // Lets one more day count run and waits for the pause after it.
  bool next_count() {
    int target = 0;
    {
      std::lock_guard hold(mutex_);
      ++permits_;
      target = reached_ + 1;
    }
    changed_.notify_all();
    return reached(target);
  }

  void stop() {
    {
      std::lock_guard hold(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int reached_ = 0;
  int permits_ = 0;
  bool stopped_ = false;
};

class UsageTest : public desktop::testing::ShellTest {
 protected:
  static constexpr const char* kVersion = "0.1.5";

  UsageTest() {
    Monitor screen;
    screen.frame = PhysicalRect{{0, 0}, {3024, 1964}};
    screen.scale = 2;
    memory_.windows.set_monitors({screen});
  }

  ~UsageTest() override {
    pace_.stop();
    for (std::thread& thread : threads_) thread.join();
  }

  // Start-up's options: this fixture's sender, clock, zone, pace and
  // language, and a usage thread the fixture joins.
  StartOptions options() {
    StartOptions options;
    options.version = kVersion;
    options.make_sender = [this](const PostOptions& post, SharingSwitch) -> Expected<std::shared_ptr<Sender>, std::string> {
      post_options_ = post;
      return std::shared_ptr<Sender>(sender_);
    };
    options.clock = clock_;
    options.zone = zone_;
    options.language = [this] { return language_(); };
    options.pause = [this] { return pace_.pause(); };
    options.spawn = [this](std::function<void()> body) { threads_.emplace_back(std::move(body)); };
    return options;
  }

  // Starts usage reporting and waits for the usage thread's first pause:
  // the launch events and the first day count are done.
  void start_usage(StartOptions with) {
    ASSERT_TRUE(start(app(), std::move(with)).ok());
    ASSERT_TRUE(pace_.reached(1));
  }
  void start_usage() { start_usage(options()); }

  void store_usage(const model::Usage& usage) {
    with_list([&](Tovlane& list) { ASSERT_TRUE(list.set_usage(usage).ok()); });
  }
  model::Usage stored_usage() {
    model::Usage usage;
    with_list([&](Tovlane& list) {
      auto stored = list.usage();
      ASSERT_TRUE(stored.ok()) << stored.error().message();
      usage = *stored;
    });
    return usage;
  }

  // Makes every write of a device setting fail behind the store's back;
  // reading still works.
  void refuse_setting_writes() {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder() / "tovlane.db").c_str(), &db), SQLITE_OK);
    for (const char* when : {"INSERT", "UPDATE"}) {
      const std::string sql = std::string("CREATE TRIGGER refuse_") + when + " BEFORE " + when +
                              " ON device_settings BEGIN SELECT RAISE(ABORT, 'refused'); END";
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
  }

  void set_today(const char* date) {
    clock_->set(Timestamp::from_unix(Date::parse(date)->days_since_epoch() * 86'400 + 12 * 3600));
  }

  Sharing& sharing() { return app().state().state<Sharing>(); }

  std::shared_ptr<MemorySender> sender_ = std::make_shared<MemorySender>();
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<FixedOffsetZone> zone_ = std::make_shared<FixedOffsetZone>(0);
  std::function<std::optional<std::string>()> language_ = [] { return std::optional<std::string>("en-GB"); };
  std::optional<PostOptions> post_options_;
  Pace pace_;
  std::vector<std::thread> threads_;
};

}  // namespace tovlane::desktop::usage::testing
