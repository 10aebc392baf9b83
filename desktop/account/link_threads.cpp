#include "desktop/account/link_threads.h"

#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

namespace tovlane::desktop::account {

namespace {

// A thread's place among those running. The body holds it and gives it back
// when the body is gone: after it ran, or unrun when its thread never started.
class Place {
 public:
  explicit Place(std::shared_ptr<std::atomic<std::size_t>> running) : running_(std::move(running)) {}
  ~Place() { --*running_; }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  std::shared_ptr<std::atomic<std::size_t>> running_;
};

}  // namespace

void start_detached(std::function<void()> body) { std::thread(std::move(body)).detach(); }

LinkThreads::LinkThreads(StartThread start_thread, std::size_t most)
    : start_thread_(std::move(start_thread)), most_(most) {}

LinkThreads::Started LinkThreads::start(std::function<void()> body) {
  std::size_t running = running_->load();
  do {
    if (running >= most_) return Started::full;
  } while (!running_->compare_exchange_weak(running, running + 1));
  auto place = std::make_shared<Place>(running_);
  try {
    start_thread_([place = std::move(place), body = std::move(body)] { body(); });
  } catch (const std::system_error& error) {
    // Never the link itself: it carries a sign-in code.
    std::fprintf(stderr, "a sign-in link was dropped: its thread could not start (%s)\n", error.what());
    return Started::failed;
  }
  return Started::yes;
}

}  // namespace tovlane::desktop::account
