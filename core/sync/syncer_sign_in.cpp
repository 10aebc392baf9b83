// Signing in and out in the sync engine. No lock is held during a request;
// an adoption takes the sync lock, the token lock and the list, in that
// order, so it never overlaps a sync or a token refresh.
#include <utility>

#include "core/sync/syncer.h"

namespace tovlane {
namespace {

SignInError sign_in_failure(SignInError::Kind kind) { return SignInError{std::move(kind)}; }
SignInError unavailable_for_sign_in() { return sign_in_failure(SignInError::Unavailable{}); }

}  // namespace

namespace syncer {

// Reports a list lock that cannot be had as the sign-in error Unavailable, so that sign_in and
// adopt pass it on unchanged.
SignInResult<ListLock::Guard> lock_for_sign_in(ListLock& list) {
  auto held = list.lock();
  if (!held) return fail(unavailable_for_sign_in());
  return std::move(*held);
}

}  // namespace syncer

SignInResult<bool> Syncer::sign_in(ListLock& list, std::string_view code, const std::filesystem::path& app_data_dir,
                                   Timestamp now) {
  // Declared outside the block because it has to outlive the guard: the list is free again before
  // the code goes to the server.
  std::optional<model::SignInRequest> request;
  {
    auto held = syncer::lock_for_sign_in(list);
    if (!held) return fail(std::move(held).error());
    auto stored = (*held)->sign_in_request();
    if (!stored) return fail(sign_in_failure(SignInError::StoreFailure{std::move(stored).error()}));
    request = std::move(*stored);
  }
  // Both checks come before redeem, so a code with no request stored here, or with an expired one,
  // is not sent.
  if (!request) return fail(sign_in_failure(SignInError::NotRequested{}));
  if (request->has_expired(now)) return fail(sign_in_failure(SignInError::Expired{}));

  auto tokens = server_.redeem(code);
  if (!tokens) return fail(sign_in_failure(SignInError::ServerFailure{std::move(tokens).error()}));
  const model::Session session = model::Session::from_tokens(std::move(*tokens), now);
  // Tokens this device will not keep are given back at once.
  if (!request->is_for(session.email)) {
    (void)server_.revoke(session.refresh_token);
    return fail(sign_in_failure(SignInError::WrongEmail{}));
  }
  auto adopted = adopt(list, session, app_data_dir, now);
  if (!adopted) {
    (void)server_.revoke(session.refresh_token);
    return fail(std::move(adopted).error());
  }
  // The replaced session is revoked only once the new one is stored; a failure before that gives
  // back the new token instead. The result is dropped, so a failed revocation does not turn a
  // finished sign-in into an error.
  if (adopted->replaced) (void)server_.revoke(adopted->replaced->refresh_token);
  return adopted->list_reset;
}

// The guards stay held until the return, and an early return frees those already taken.
SignInResult<Adoption> Syncer::adopt(ListLock& list, const model::Session& session,
                                     const std::filesystem::path& app_data_dir, Timestamp now) {
  auto syncing = sync_lock_.lock();
  if (!syncing) return fail(unavailable_for_sign_in());
  auto refreshing = token_lock_.lock();
  if (!refreshing) return fail(unavailable_for_sign_in());
  auto held = syncer::lock_for_sign_in(list);
  if (!held) return fail(std::move(held).error());
  auto adopted = (*held)->adopt_session(session, app_data_dir, now);
  if (!adopted) return fail(sign_in_failure(SignInError::StoreFailure{std::move(adopted).error()}));
  return std::move(*adopted);
}

// Takes the token lock before the list, as adopt does, so the two cannot wait for each other in a
// circle.
SyncResult<Unit> Syncer::sign_out(ListLock& list) {
  std::optional<model::Session> removed;
  {
    auto refreshing = token_lock_.lock();
    if (!refreshing) return fail(SyncError{SyncError::Unavailable{}});
    auto held = syncer::lock(list);
    if (!held) return fail(std::move(held).error());
    auto signed_out = (**held).sign_out();
    if (!signed_out) return fail(SyncError{SyncError::StoreFailure{std::move(signed_out).error()}});
    removed = std::move(*signed_out);
  }
  // Both locks are free by now. Without a removed session there is nothing to revoke, and signing
  // out still succeeds.
  if (removed) (void)server_.revoke(removed->refresh_token);
  return Unit{};
}

}  // namespace tovlane
