#pragma once
// Test support for the update module: an app on the in-memory platform
// (status bar, notifier) with a feed and release files served from memory,
// a release key made with the minisign tool, an executable to replace in a
// temporary folder, and a restarter that only records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "desktop/framework/memory/memory_notifier.h"
#include "desktop/framework/memory/memory_status_bar.h"
#include "desktop/framework/testing/memory_app.h"
#include "desktop/updates/testing/release_signer.h"
#include "desktop/updates/updates.h"

namespace tovlane::desktop::updates::testing {

inline constexpr const char* kFeedUrl = "https://updates.test/updates/linux/latest.json";

// Answers from memory; a URL without an answer is a refused connection.
// hold() makes requests wait until release().
class MemoryFetcher : public ReleaseFetcher {
 public:
  Expected<Fetched, std::string> get(const std::string& url, std::size_t) override {
    std::unique_lock lock(mutex_);
    requests_.push_back(url);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_; });
    auto found = answers_.find(url);
    if (found == answers_.end()) return fail(std::string("could not connect"));
    return found->second;
  }

  void answer(const std::string& url, long status, std::string body) {
    std::lock_guard hold(mutex_);
    answers_.insert_or_assign(url, Fetched{status, std::move(body)});
  }
  void forget(const std::string& url) {
    std::lock_guard hold(mutex_);
    answers_.erase(url);
  }
  std::vector<std::string> requests() {
    std::lock_guard hold(mutex_);
    return requests_;
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  void wait_for_requests(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return requests_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Fetched> answers_;
  std::vector<std::string> requests_;
  bool held_ = false;
};

// Records the executable it was asked to start, and whether the waiting
// update's lock was free by then; then succeeds as if the process had been
// replaced, or fails as a failed execv does once fail_restarts() was called.
class RecordingRestarter : public Restarter {
 public:
  explicit RecordingRestarter(std::function<bool()> lock_is_free) : lock_is_free_(std::move(lock_is_free)) {}
  Expected<void, std::string> restart(const std::filesystem::path& executable) override {
    std::lock_guard hold(mutex_);
    targets_.push_back(executable);
    lock_was_free_.push_back(lock_is_free_());
    if (failing_) return fail(std::string("could not start the new version: Permission denied"));
    return {};
  }
  void fail_restarts() {
    std::lock_guard hold(mutex_);
    failing_ = true;
  }
  std::vector<std::filesystem::path> targets() {
    std::lock_guard hold(mutex_);
    return targets_;
  }
  std::vector<bool> lock_was_free() {
    std::lock_guard hold(mutex_);
    return lock_was_free_;
  }

 private:
  std::function<bool()> lock_is_free_;
  std::mutex mutex_;
  std::vector<std::filesystem::path> targets_;
  std::vector<bool> lock_was_free_;
  bool failing_ = false;
};

// Members are public so that tables of cases can reach them.
class UpdatesTest : public ::testing::Test {
 public:
  UpdatesTest()
      : folder_(std::filesystem::temp_directory_path() / ("tovlane-updates-" + std::to_string(std::random_device()()))) {
    std::filesystem::create_directories(folder_);
    target_ = folder_ / "tovlane";
    std::ofstream(target_, std::ios::binary) << "old executable";
    std::filesystem::permissions(target_, std::filesystem::perms(0750));
    manage_status_bar(app(), bar_);
    manage_notifier(app(), notifier_);
  }
  ~UpdatesTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static void SetUpTestSuite() { signer_ = new ReleaseSigner(); }
  static void TearDownTestSuite() {
    delete signer_;
    signer_ = nullptr;
  }

  // The platform as the app builds it, over memory. `sleep` drives the
  // update thread; by default it ends at once, before any check.
  std::shared_ptr<UpdatePlatform> platform(Sleep sleep = [](std::chrono::seconds) { return false; }) {
    auto out = std::make_shared<UpdatePlatform>();
    out->settings.feed_url = kFeedUrl;
    out->settings.public_key = signer_->public_key();
    out->settings.running_version = "0.1.5";
    out->settings.max_download_bytes = 1024 * 1024;
    out->settings.install_target = target_;
    out->web_address = "https://tovlane.test";
    out->fetcher = fetcher_;
    out->restarter = restarter_;
    out->sleep = std::move(sleep);
    out->record = [this](App&, const usage::UsageEvent& event) {
      std::lock_guard hold(mutex_);
      events_.push_back(event);
    };
    return out;
  }

  // Starts the module with the idle "update" item.
  void start_updates(std::shared_ptr<UpdatePlatform> with) {
    manage_update_platform(app(), std::move(with));
    item_ = bar_->plain_item("update", kCheckText, true).value();
    start(app(), item_);
  }
  void start_updates() { start_updates(platform()); }

  static std::string release_url(const std::string& version) { return "https://updates.test/tovlane-" + version; }
  static std::string release_bytes(const std::string& version) { return "tovlane executable " + version; }

  // The feed offers `version`, signed as `comment` says.
  void publish(const std::string& version, const std::string& signature, const std::string& url) {
    fetcher_->answer(kFeedUrl, 200,
                     R"({"version": ")" + version + R"(", "platforms": {")" + std::string(kPlatform) + R"(": {"url": ")" + url +
                         R"(", "signature": ")" + ReleaseSigner::base64(signature) + R"("}}})");
  }
  void publish(const std::string& version) {
    publish(version, signer_->sign(release_bytes(version), "version:" + version), release_url(version));
    fetcher_->answer(release_url(version), 200, release_bytes(version));
  }

  Updates& updates() { return app().state().state<Updates>(); }
  App& app() { return memory_.app; }
  std::vector<Notification> shown() { return notifier_->shown(); }
  std::vector<usage::UsageEvent> events() {
    std::lock_guard hold(mutex_);
    return events_;
  }
  std::size_t requests_for(const std::string& url) {
    std::size_t count = 0;
    for (const std::string& request : fetcher_->requests()) count += request == url;
    return count;
  }
  std::string target_bytes() {
    std::ifstream in(target_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Whether the item shows `text` and is enabled.
  void expect_item(const std::string& text, bool enabled = true) {
    EXPECT_EQ(item_->text(), text);
    EXPECT_EQ(item_->is_enabled(), enabled);
  }

  static ReleaseSigner* signer_;
  desktop::testing::MemoryApp memory_;
  std::shared_ptr<MemoryStatusBar> bar_ = std::make_shared<MemoryStatusBar>(memory_.main_thread);
  std::shared_ptr<MemoryNotifier> notifier_ = std::make_shared<MemoryNotifier>();
  std::shared_ptr<MemoryFetcher> fetcher_ = std::make_shared<MemoryFetcher>();
  std::shared_ptr<RecordingRestarter> restarter_ = std::make_shared<RecordingRestarter>([this] {
    // Asked from another thread: a held lock would keep it waiting.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([this, done] {
      (void)ready_version(updates());
      done->set_value();
    }).detach();
    return finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  });
  std::shared_ptr<MenuItem> item_;
  std::filesystem::path folder_;
  std::filesystem::path target_;
  std::mutex mutex_;
  std::vector<usage::UsageEvent> events_;
};

inline ReleaseSigner* UpdatesTest::signer_ = nullptr;

}  // namespace tovlane::desktop::updates::testing
