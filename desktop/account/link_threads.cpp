/*
 * Runs link bodies on a bounded number of threads. start() refuses a known link, queues one when
 * all places are taken, or takes a place and starts a thread; run_links then works through the
 * queue on that thread. Both sides meet only in Shared, under its mutex.
 */
#include "desktop/account/link_threads.h"

#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace tovlane::desktop::account {

struct LinkThreads::Shared {
  struct Waiting {
    std::string link;
    std::function<void()> body;
  };
  std::mutex mutex;
  std::size_t running = 0;            // guarded by mutex
  std::deque<Waiting> waiting;        // guarded by mutex; oldest first
  std::set<std::string> links;        // guarded by mutex; running or waiting
};

void LinkThreads::run_links(const std::shared_ptr<Shared>& shared, std::string link, std::function<void()> body) {
  for (;;) {
    body();
    // Locked only after the body has run, so sign-ins do not block each other or start().
    std::lock_guard hold(shared->mutex);
    shared->links.erase(link);
    if (shared->waiting.empty()) {
      --shared->running;
      return;
    }
    // The place passes straight to the next link, so running stays as it is.
    link = std::move(shared->waiting.front().link);
    body = std::move(shared->waiting.front().body);
    shared->waiting.pop_front();
  }
}

void start_detached(std::function<void()> body) { std::thread(std::move(body)).detach(); }

LinkThreads::LinkThreads(StartThread start_thread, std::size_t most, std::size_t most_waiting)
    : start_thread_(std::move(start_thread)),
      most_(most),
      most_waiting_(most_waiting),
      shared_(std::make_shared<Shared>()) {}

LinkThreads::~LinkThreads() = default;

LinkThreads::Started LinkThreads::start(const std::string& link, std::function<void()> body) {
  {
    std::lock_guard hold(shared_->mutex);
    if (shared_->links.contains(link)) return Started::already;
    if (shared_->running >= most_) {
      // With the defaults 8 run and 32 wait, so a 41st distinct link is refused.
      if (shared_->waiting.size() >= most_waiting_) return Started::full;
      shared_->links.insert(link);
      shared_->waiting.push_back({link, std::move(body)});
      return Started::waiting;
    }
    shared_->links.insert(link);
    // The place is taken before the thread exists, so that a concurrent start() already counts it.
    ++shared_->running;
  }
  try {
    // Called without the mutex, which run_links locks itself. The copied shared_ptr keeps the
    // queue alive after this object is gone.
    start_thread_([shared = shared_, link, body = std::move(body)]() mutable {
      run_links(shared, std::move(link), std::move(body));
    });
  } catch (const std::system_error& error) {
    {
      std::lock_guard hold(shared_->mutex);
      shared_->links.erase(link);
      --shared_->running;
    }
    // Never the link itself: it carries a sign-in code.
    std::fprintf(stderr, "a sign-in link was dropped: its thread could not start (%s)\n", error.what());
    return Started::failed;
  }
  return Started::yes;
}

}  // namespace tovlane::desktop::account
