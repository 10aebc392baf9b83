#include "core/store/session_changes.h"

#include <utility>

namespace tovlane::store {

std::uint64_t SessionChanges::subscribe(Listener listener) {
  std::lock_guard hold(mutex_);
  const std::uint64_t subscription = next_subscription_++;
  listeners_.emplace(subscription, std::move(listener));
  return subscription;
}

void SessionChanges::unsubscribe(std::uint64_t subscription) {
  std::lock_guard hold(mutex_);
  listeners_.erase(subscription);
}

void SessionChanges::changed() {
  // The generation moves first: a reader who compares it after a listener
  // ran sees the change.
  generation_.fetch_add(1);
  std::lock_guard hold(mutex_);
  for (const auto& [subscription, listener] : listeners_) listener();
}

}  // namespace tovlane::store
