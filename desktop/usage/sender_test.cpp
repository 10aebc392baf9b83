/*
 * Drives QueuedSender with a poster that hangs on demand, to check order, dropping, the sharing
 * switch and cancellation. The test and the poster share a Seen record: the posting thread adds
 * each body to it, and the test waits on its condition variable instead of sleeping for a fixed
 * time. Once wait_for_bodies reports a body, that body has left the queue, which is what lets the
 * tests reason about how many places are free.
 */
#include "desktop/usage/sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tovlane::desktop::usage {
namespace {

// A poster whose posts hang until released (or cancelled), keeping what
// reached it and on which thread.
class HangingPoster final : public Poster {
 public:
  // Held by shared_ptr on both sides, because the sender owns the poster and destroys it while the
  // test may still want to read what was seen.
  struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> bodies;
    std::vector<std::thread::id> threads;
    bool released = false;
    bool cancelled = false;
  };

  explicit HangingPoster(std::shared_ptr<Seen> seen) : seen_(std::move(seen)) {}

  void post(const std::string& body, const std::atomic<bool>& cancelled) override {
    // The wait below gives this mutex back while it sleeps, so release() and wait_for_bodies() can
    // get in during a hanging post. Its 5 ms limit is needed because the sender's destructor sets
    // the flag without signalling `changed`.
    std::unique_lock hold(seen_->mutex);
    seen_->bodies.push_back(body);
    seen_->threads.push_back(std::this_thread::get_id());
    seen_->changed.notify_all();
    // Polls `cancelled`, as a real transfer checks it while it waits.
    while (!seen_->released && !cancelled.load()) seen_->changed.wait_for(hold, std::chrono::milliseconds(5));
    if (cancelled.load()) seen_->cancelled = true;
  }

 private:
  std::shared_ptr<Seen> seen_;
};

SharingSwitch sharing_on() {
  return [] { return true; };
}

// A sharing setting that counts how often it was read.
struct Setting {
  std::mutex mutex;
  std::condition_variable changed;
  bool on = true;
  int reads = 0;

  // The callback keeps a pointer to this object, so a Setting must be declared before the sender
  // that reads it and so be destroyed after it.
  SharingSwitch reader() {
    return [this] {
      std::lock_guard hold(mutex);
      ++reads;
      changed.notify_all();
      return on;
    };
  }
  void set(bool value) {
    std::lock_guard hold(mutex);
    on = value;
  }
  bool wait_for_reads(int count) {
    std::unique_lock hold(mutex);
    return changed.wait_for(hold, std::chrono::seconds(10), [&] { return reads >= count; });
  }
};

void release(HangingPoster::Seen& seen) {
  {
    std::lock_guard hold(seen.mutex);
    seen.released = true;
  }
  seen.changed.notify_all();
}

bool wait_for_bodies(HangingPoster::Seen& seen, std::size_t count) {
  std::unique_lock hold(seen.mutex);
  return seen.changed.wait_for(hold, std::chrono::seconds(10), [&] { return seen.bodies.size() >= count; });
}

TEST(QueuedSenderTest, PostsInOrderOnOneThreadOfItsOwn) {
  auto seen = std::make_shared<HangingPoster::Seen>();
  // Released from the start, so no post hangs and the three bodies run straight through.
  seen->released = true;
  auto sender = QueuedSender::start(std::make_unique<HangingPoster>(seen), sharing_on());
  ASSERT_TRUE(sender.ok()) << sender.error();
  for (const char* body : {"a", "b", "c"}) (*sender)->send(body);
  ASSERT_TRUE(wait_for_bodies(*seen, 3));
  std::lock_guard hold(seen->mutex);
  EXPECT_EQ(seen->bodies, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NE(seen->threads[0], std::this_thread::get_id());
  EXPECT_EQ(seen->threads[0], seen->threads[2]);
}

TEST(QueuedSenderTest, AStalledPostHoldsUpNoSenderAndAFullQueueDropsTheRest) {
  auto seen = std::make_shared<HangingPoster::Seen>();
  auto sender = QueuedSender::start(std::make_unique<HangingPoster>(seen), sharing_on(), 2);
  ASSERT_TRUE(sender.ok()) << sender.error();
  (*sender)->send("in flight");
  // Waits until the first body is out of the queue; otherwise it could still fill one of the two
  // places and "queued 1" would be dropped.
  ASSERT_TRUE(wait_for_bodies(*seen, 1));
  // These return at once although nothing moves: two wait, the rest are dropped.
  for (int i = 0; i < 20; ++i) (*sender)->send("queued " + std::to_string(i));
  release(*seen);
  // One body in flight plus the two that waited make three; "queued 2" to "queued 19" found the
  // queue full.
  ASSERT_TRUE(wait_for_bodies(*seen, 3));
  // The third post has left the queue: a last body is taken, and comes next.
  (*sender)->send("last");
  ASSERT_TRUE(wait_for_bodies(*seen, 4));
  std::lock_guard hold(seen->mutex);
  EXPECT_EQ(seen->bodies, (std::vector<std::string>{"in flight", "queued 0", "queued 1", "last"}));
}

TEST(QueuedSenderTest, AfterSharingIsTurnedOffOnlyThePostInFlightCompletes) {
  auto seen = std::make_shared<HangingPoster::Seen>();
  Setting setting;
  auto sender = QueuedSender::start(std::make_unique<HangingPoster>(seen), setting.reader());
  ASSERT_TRUE(sender.ok()) << sender.error();
  (*sender)->send("in flight");
  ASSERT_TRUE(wait_for_bodies(*seen, 1));
  for (const char* body : {"recorded before 1", "recorded before 2", "recorded before 3"}) (*sender)->send(body);

  // Must come before release(): once the first post returns, the thread reads the setting for the
  // next body at once and could still find it on.
  setting.set(false);
  release(*seen);
  // The setting is read once more for each body that waited.
  ASSERT_TRUE(setting.wait_for_reads(4));
  // Only after four reads, one for the body in flight and three for those that waited. Turned on
  // sooner, a waiting body could still be posted.
  setting.set(true);
  (*sender)->send("after");
  ASSERT_TRUE(wait_for_bodies(*seen, 2));
  std::lock_guard hold(seen->mutex);
  EXPECT_EQ(seen->bodies, (std::vector<std::string>{"in flight", "after"}));
  EXPECT_FALSE(seen->cancelled) << "the post in flight completed";
}

TEST(QueuedSenderTest, EndingCancelsThePostInFlight) {
  auto seen = std::make_shared<HangingPoster::Seen>();
  auto sender = QueuedSender::start(std::make_unique<HangingPoster>(seen), sharing_on());
  ASSERT_TRUE(sender.ok()) << sender.error();
  (*sender)->send("hangs");
  (*sender)->send("never posted");
  ASSERT_TRUE(wait_for_bodies(*seen, 1));
  // Drops the only reference, so the destructor runs here; after the join no post can change the
  // record any more.
  sender->reset();  // joins the posting thread
  std::lock_guard hold(seen->mutex);
  EXPECT_TRUE(seen->cancelled);
  EXPECT_EQ(seen->bodies, std::vector<std::string>{"hangs"});
}

}  // namespace
}  // namespace tovlane::desktop::usage
