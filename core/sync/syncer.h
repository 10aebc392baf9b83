#pragma once
// The sync engine: pushes the pending commands in batches, then pulls the
// server's state page by page, keeping the access token usable and honouring
// the server's requests to wait. The list lock is held around single facade
// calls only, never across a request. While one batch's request is out, a
// worker thread may record the answers to the batch before it.
//
// Lock order: the sync lock, then the token lock, then the list. The hold's
// lock is taken alone and released at once, and so is the list by the worker.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/clock.h"
#include "core/base/expected.h"
#include "core/base/monotonic_clock.h"
#include "core/base/poisonable_mutex.h"
#include "core/base/worker_thread.h"
#include "core/list/tovlane.h"
#include "core/model/error.h"
#include "core/sync/http.h"
#include "core/sync/local_state.h"
#include "core/sync/server_error.h"
#include "core/sync/sign_in_error.h"

namespace tovlane {

// The list facade behind its lock, as every thread shares it.
using ListLock = PoisonableMutex<Tovlane>;

// What one sync did: results received for pushed commands, and records in
// the pages applied (items, contexts, and one per page with preferences).
struct Synced {
  std::size_t pushed = 0;
  std::size_t pulled = 0;
  bool operator==(const Synced&) const = default;
};

struct SyncError {
  struct NotSignedIn {
    bool operator==(const NotSignedIn&) const = default;
  };
  struct ServerFailure {
    sync::ServerError error;
    bool operator==(const ServerFailure&) const = default;
  };
  struct StoreFailure {
    model::Error error;
  };
  struct Unavailable {
    bool operator==(const Unavailable&) const = default;
  };

  std::variant<NotSignedIn, ServerFailure, StoreFailure, Unavailable> kind;

  template <class K>
  bool is() const { return std::holds_alternative<K>(kind); }
  template <class K>
  const K& as() const { return std::get<K>(kind); }

  // The only part that reaches the user: "this device is not signed in", the
  // server's or the store's own text, or that the list is unavailable.
  std::string message() const;
};

std::ostream& operator<<(std::ostream& out, const SyncError& error);

template <class T>
using SyncResult = Expected<T, SyncError>;

namespace syncer {

// The held list, or Unavailable when a holder failed while holding it.
SyncResult<ListLock::Guard> lock(ListLock& list);
// The same for sign-in, failing with the sign-in error's Unavailable.
SignInResult<ListLock::Guard> lock_for_sign_in(ListLock& list);

// The longest wait a 429 can impose.
inline constexpr std::uint64_t kLongestHoldSeconds = 24 * 3600;
// Commands per push.
inline constexpr std::size_t kBatchSize = 100;

}  // namespace syncer

class Syncer {
 public:
  // `utc` dates refreshed sessions; `monotonic` times the server's holds.
  Syncer(const sync::Server& server, std::shared_ptr<Clock> utc,
         std::shared_ptr<MonotonicClock> monotonic);

  // The stored session and the list brought to agree (Tovlane::settle_account)
  // with the session generation read under the same hold of the list lock.
  // A session removed for belonging to another account than the list has
  // its refresh token revoked. Every exchange goes through this first.
  struct Settled {
    SettledAccount account;
    std::uint64_t generation = 0;
  };
  SyncResult<Settled> settle(ListLock& list);
  // One sync: the push phase, then the pull phase. What was committed before
  // a failure stays.
  SyncResult<Synced> sync(ListLock& list);
  // The stored access token, refreshed first when it is about to expire.
  SyncResult<std::string> access_token(ListLock& list);
  // The same for the event stream, with the session generation it belongs
  // to (read with the session under one hold of the list lock), so that the
  // stream can tell whether the session changed since.
  struct StreamToken {
    std::string access_token;
    std::uint64_t generation = 0;
  };
  SyncResult<StreamToken> stream_token(ListLock& list);
  // A token to use after `rejected` was refused: the stored one when another
  // thread already replaced it, else a refreshed one.
  SyncResult<std::string> renew(ListLock& list, const std::string& rejected);
  // Exchanges the refresh token for new tokens; a refused refresh token signs
  // this device out. Called with the token lock held.
  SyncResult<std::string> refresh(ListLock& list, const std::string& refresh_token);
  // No request before `seconds` from now (at most a day).
  SyncResult<Unit> hold_for(std::uint64_t seconds);
  // TooManyRequests with the whole seconds left while a hold is in force.
  SyncResult<Unit> check_not_held();

  // --- Sign-in and sign-out (syncer_sign_in.cpp) ---

  // Exchanges the code for a session and adopts it, when this device asked
  // for a link for that session's address within the last 900 s of `now`.
  // True when the local list was emptied. Tokens issued for a sign-in that
  // then fails are revoked.
  SignInResult<bool> sign_in(ListLock& list, std::string_view code, const std::filesystem::path& app_data_dir,
                             Timestamp now);
  // Stores the new session (Tovlane::adopt_session) while no sync or token
  // refresh runs.
  SignInResult<Adoption> adopt(ListLock& list, const model::Session& session,
                               const std::filesystem::path& app_data_dir, Timestamp now);
  // Forgets the session here, then revokes its refresh token at the service
  // (whose answer does not matter).
  SyncResult<Unit> sign_out(ListLock& list);

 private:
  struct Free {};

  SyncResult<std::size_t> push_phase(ListLock& list);
  // Records the answers to `batch` on `worker` (started when none) while
  // this thread pushes `next`, the batch that `following` held; the answers
  // to `next`, or a failure that leaves the queue as a push of one batch at
  // a time would. `following` becomes the batch after `next`, or none when
  // the database changed meanwhile.
  SyncResult<std::vector<sync::PushResult>> record_while_sending(ListLock& list, const sync::PushBatch& batch,
                                                                 const std::vector<sync::PushResult>& results,
                                                                 const sync::PushBatch& next,
                                                                 std::optional<sync::FollowingBatch>& following,
                                                                 std::optional<WorkerThread>& worker);
  SyncResult<std::size_t> pull_phase(ListLock& list);
  // The settled session; NotSignedIn without one.
  SyncResult<model::Session> stored_session(ListLock& list);
  // Makes a request with a usable token, renewing once after a 401.
  template <class T, class Request>
  SyncResult<T> with_token(ListLock& list, Request request);
  // The rest of with_token, given the first answer to a request made with `token`.
  template <class T, class Request>
  SyncResult<T> answered(ListLock& list, const std::string& token, sync::ServerResult<T> answer, Request request);
  // Sets the hold when the failure is a 429 from a request.
  SyncError held_after(SyncError error);

  const sync::Server& server_;
  std::shared_ptr<Clock> utc_;
  std::shared_ptr<MonotonicClock> monotonic_;
  PoisonableMutex<Free> sync_lock_;
  PoisonableMutex<Free> token_lock_;
  PoisonableMutex<std::optional<MonotonicClock::Instant>> hold_;
};

}  // namespace tovlane
