#pragma once
// Tells whoever keeps something that belongs to the stored session's account
// (the event stream's connection) that the account changed: a sign-in, a
// sign-out, another account. New tokens for the same account (a refresh) are
// no change here: the stream listens for the account, not for a token. The
// store announces every write of its credential item on the thread making
// it, which holds the list lock; listeners only note it or signal, and never
// take that lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "core/model/account_records.h"

namespace tovlane::store {

// Whom a stored session signs in; a session whose token names nobody is
// known by its e-mail alone.
struct SessionAccount {
  std::optional<std::string> sub;
  std::optional<std::string> email;

  bool operator==(const SessionAccount&) const = default;
};

// None while signed out.
using StoredAccount = std::optional<SessionAccount>;

StoredAccount stored_account(const std::optional<model::Session>& session);

class SessionChanges {
 public:
  using Listener = std::function<void()>;

  // Moves with every change of the stored account. Read together with the
  // session (under the list lock), it tells later whether that session's
  // account is still the stored one.
  std::uint64_t generation() const { return generation_.load(); }
  // The same, for a caller that has just read `stored` under the list lock:
  // later writes are compared with it.
  std::uint64_t generation_of(const StoredAccount& stored);

  // `listener` runs after every later change until it is unsubscribed;
  // unsubscribing waits for a run under way.
  std::uint64_t subscribe(Listener listener);
  void unsubscribe(std::uint64_t subscription);

  // The session was written (`account` now stored) or removed (none). A
  // change when the account differs from the last one read or written, or
  // when none was known yet.
  void written(const StoredAccount& account);

 private:
  std::atomic<std::uint64_t> generation_{0};
  std::mutex mutex_;
  std::optional<StoredAccount> known_;           // guarded by mutex_
  std::uint64_t next_subscription_ = 0;          // guarded by mutex_
  std::map<std::uint64_t, Listener> listeners_;  // guarded by mutex_
};

}  // namespace tovlane::store
