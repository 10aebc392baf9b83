/*
 * Counts changes of the signed-in account and calls the listeners when one happens. A read records
 * the account through generation_of, and a later write is compared with that record, so writing
 * the same account again moves nothing.
 */
#include "core/store/session_changes.h"

#include <utility>

namespace tovlane::store {

StoredAccount stored_account(const std::optional<model::Session>& session) {
  if (!session) return std::nullopt;
  return SessionAccount{session->sub, session->email};
}

std::uint64_t SessionChanges::generation_of(const StoredAccount& stored) {
  std::lock_guard hold(mutex_);
  known_ = stored;
  return generation_.load();
}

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

void SessionChanges::written(const StoredAccount& account) {
  std::lock_guard hold(mutex_);
  // An outer none means nothing is known yet, an inner none means signed out; a first write of
  // signed out therefore still counts.
  const bool same = known_ && *known_ == account;
  known_ = account;
  if (same) return;
  // The generation moves first: a reader who compares it after a listener
  // ran sees the change.
  generation_.fetch_add(1);
  // Runs under mutex_, so a listener that subscribes or unsubscribes here would deadlock.
  for (const auto& [subscription, listener] : listeners_) listener();
}

}  // namespace tovlane::store
