/*
 * Runs a bounded queue between the callers of send() and one posting thread. send() appends under
 * mutex_ and signals ready_; post_all() sleeps on ready_, takes the front body and hands it to
 * poster_ after letting go of the lock. stopping_ serves twice: it ends the loop in post_all(),
 * and the post in flight receives it as its cancel flag.
 */
#include "desktop/usage/sender.h"

#include <system_error>

namespace tovlane::desktop::usage {

QueuedSender::QueuedSender(std::unique_ptr<Poster> poster, SharingSwitch sharing, std::size_t capacity)
    : poster_(std::move(poster)), sharing_(std::move(sharing)), capacity_(capacity) {}

Expected<std::shared_ptr<QueuedSender>, std::string> QueuedSender::start(std::unique_ptr<Poster> poster,
                                                                         SharingSwitch sharing,
                                                                         std::size_t capacity) {
  auto sender = std::make_shared<QueuedSender>(std::move(poster), std::move(sharing), capacity);
  try {
    // The thread gets a raw pointer because a shared_ptr would keep the sender alive, and the
    // destructor that ends the loop would never run.
    sender->thread_ = std::thread([raw = sender.get()] { raw->post_all(); });
  } catch (const std::system_error& error) {
    return fail(std::string("the usage sender could not be started: ") + error.what());
  }
  return sender;
}

QueuedSender::~QueuedSender() {
  {
    std::lock_guard hold(mutex_);
    // Set under mutex_ so that post_all() cannot find nothing to do, miss the signal and then
    // sleep for good.
    stopping_ = true;
    queue_.clear();
  }
  ready_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void QueuedSender::send(std::string body) {
  {
    std::lock_guard hold(mutex_);
    if (stopping_ || queue_.size() >= capacity_) return;
    queue_.push_back(std::move(body));
  }
  ready_.notify_one();
}

void QueuedSender::post_all() {
  for (;;) {
    std::string body;
    {
      std::unique_lock hold(mutex_);
      ready_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      body = std::move(queue_.front());
      queue_.pop_front();
    }
    // The user may have turned sharing off since the body was recorded.
    if (sharing_()) poster_->post(body, stopping_);
  }
}

}  // namespace tovlane::desktop::usage
