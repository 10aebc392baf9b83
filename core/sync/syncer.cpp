#include "core/sync/syncer.h"

#include <algorithm>
#include <chrono>
#include <ostream>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/overloaded.h"
#include "core/base/worker_thread.h"
#include "core/sync/local_state.h"

namespace tovlane {
namespace {

SyncError not_signed_in() { return SyncError{SyncError::NotSignedIn{}}; }
SyncError unavailable() { return SyncError{SyncError::Unavailable{}}; }
SyncError server_failure(sync::ServerError error) {
  return SyncError{SyncError::ServerFailure{std::move(error)}};
}
SyncError store_failure(model::Error error) {
  return SyncError{SyncError::StoreFailure{std::move(error)}};
}

// Runs one facade call under the list lock, released as soon as it returns.
template <class Call>
auto under_list(ListLock& list, Call call)
    -> SyncResult<typename std::remove_cvref_t<decltype(call(std::declval<Tovlane&>()).value())>> {
  using T = std::remove_cvref_t<decltype(call(std::declval<Tovlane&>()).value())>;
  auto held = syncer::lock(list);
  if (!held) return fail(std::move(held).error());
  auto result = call(**held);
  if (!result) return fail(store_failure(std::move(result).error()));
  return T(std::move(*result));
}

}  // namespace

std::string SyncError::message() const {
  return std::visit(
      Overloaded{
          [](const NotSignedIn&) { return std::string("this device is not signed in"); },
          [](const ServerFailure& failure) { return failure.error.message(); },
          [](const StoreFailure& failure) { return failure.error.message(); },
          [](const Unavailable&) {
            return std::string("the list is unavailable after a failure in another thread");
          },
      },
      kind);
}

std::ostream& operator<<(std::ostream& out, const SyncError& error) {
  return out << error.message();
}

namespace syncer {

SyncResult<ListLock::Guard> lock(ListLock& list) {
  auto held = list.lock();
  if (!held) return fail(unavailable());
  return std::move(*held);
}

}  // namespace syncer

Syncer::Syncer(const sync::Server& server, std::shared_ptr<Clock> utc,
               std::shared_ptr<MonotonicClock> monotonic)
    : server_(server), utc_(std::move(utc)), monotonic_(std::move(monotonic)) {}

SyncResult<Synced> Syncer::sync(ListLock& list) {
  auto held = sync_lock_.lock();
  if (!held) return fail(unavailable());
  // Before the queue is read: a batch taken from a list that then changes
  // hands must never go out. No adoption can start while the sync lock is held.
  auto settled = settle(list);
  if (!settled) return fail(std::move(settled).error());
  if (!settled->account.session) return fail(not_signed_in());
  auto pushed = push_phase(list);
  if (!pushed) return fail(std::move(pushed).error());
  auto pulled = pull_phase(list);
  if (!pulled) return fail(std::move(pulled).error());
  return Synced{*pushed, *pulled};
}

namespace {

using Results = std::vector<sync::PushResult>;

// True when the answers name every command of `batch` and no other: once
// recorded, the whole batch has left the unsent queue.
bool answers_whole_batch(const sync::PushBatch& batch, const Results& results) {
  std::unordered_set<Uuid> sent;
  for (const model::WireCommand& command : batch.commands) sent.insert(command.id);
  std::unordered_set<Uuid> answered;
  for (const sync::PushResult& result : results) {
    if (!sent.contains(result.command_id)) return false;
    answered.insert(result.command_id);
  }
  return answered.size() == sent.size();
}

bool names_any(const sync::PushBatch& batch, const Results& results) {
  std::unordered_set<Uuid> sent;
  for (const model::WireCommand& command : batch.commands) sent.insert(command.id);
  return std::any_of(results.begin(), results.end(),
                     [&](const sync::PushResult& result) { return sent.contains(result.command_id); });
}

}  // namespace

// While one batch's answers are recorded, the next batch is already on the
// wire when it is the batch a push of one batch at a time would send next:
// it was read with the batch before it, that batch was answered whole, and
// nothing was written since the reading. Otherwise the answers are recorded
// first and the queue is read again.
SyncResult<std::size_t> Syncer::push_phase(ListLock& list) {
  std::size_t pushed = 0;
  std::optional<WorkerThread> worker;  // started by the first batch sent while another is recorded
  for (;;) {
    sync::PushBatch batch;
    std::optional<sync::FollowingBatch> following;
    auto read = under_list(list, [&](Tovlane& facade) -> Tovlane::Result<Unit> {
      auto head = sync::push_batch(facade, syncer::kBatchSize);
      if (!head) return fail(std::move(head).error());
      batch = std::move(*head);
      auto after = sync::following_batch(facade, batch, syncer::kBatchSize);
      if (!after) return fail(std::move(after).error());
      following = std::move(*after);
      return Unit{};
    });
    if (!read) return fail(std::move(read).error());
    if (batch.commands.empty()) return pushed;
    auto results = with_token<Results>(
        list, [&](const std::string& token) { return server_.push(token, batch.commands); });
    if (!results) return fail(std::move(results).error());
    // Each turn holds the answers to `batch`, not yet recorded.
    for (;;) {
      if (following && !following->batch.commands.empty() && answers_whole_batch(batch, *results)) {
        auto now = under_list(list, [](Tovlane& facade) { return facade.store().write_generation(); });
        if (!now) return fail(std::move(now).error());
        if (*now == following->generation) {
          sync::PushBatch next = std::move(following->batch);
          auto answers = record_while_sending(list, batch, *results, next, following, worker);
          if (!answers) return fail(std::move(answers).error());
          pushed += results->size();
          batch = std::move(next);
          results = std::move(answers);
          continue;
        }
      }
      auto applied = under_list(list, [&](Tovlane& facade) {
        return sync::apply_push_results(facade, batch, *results);
      });
      if (!applied) return fail(std::move(applied).error());
      pushed += results->size();
      if (results->size() < batch.commands.size()) return pushed;
      // An answer that names none of the batch changed nothing: asking again
      // would send the same batch for ever.
      if (!names_any(batch, *results)) return pushed;
      break;
    }
  }
}

SyncResult<Results> Syncer::record_while_sending(ListLock& list, const sync::PushBatch& batch,
                                                 const Results& results, const sync::PushBatch& next,
                                                 std::optional<sync::FollowingBatch>& following,
                                                 std::optional<WorkerThread>& worker) {
  const auto record = [&](Tovlane& facade) { return sync::apply_push_results(facade, batch, results); };
  // What a push of one batch at a time does before sending `next`, after
  // recording the answers: a failure here comes after them.
  auto ready = check_not_held();
  auto token = ready ? access_token(list) : SyncResult<std::string>(fail(ready.error()));
  if (!token) {
    auto recorded = under_list(list, record);
    if (!recorded) return fail(std::move(recorded).error());
    if (!ready) return fail(std::move(ready).error());
    return fail(held_after(std::move(token).error()));
  }
  const store::WriteGeneration judged_at = following->generation;
  // On a thread of its own, so that it runs beside this thread's request.
  if (!worker) worker.emplace();
  auto recording = worker->run([&] {
    return under_list(list, [&](Tovlane& facade) -> Tovlane::Result<std::optional<sync::FollowingBatch>> {
      auto before = facade.store().write_generation();
      if (!before) return fail(std::move(before).error());
      TOVLANE_TRY(record(facade));
      // A write since `next` was judged may have put other commands at the
      // head of the queue: the batch after it is then read afresh.
      if (*before != judged_at) return std::optional<sync::FollowingBatch>();
      auto after = sync::following_batch(facade, next, syncer::kBatchSize);
      if (!after) return fail(std::move(after).error());
      return std::optional(std::move(*after));
    });
  });
  sync::ServerResult<Results> answer = server_.push(*token, next.commands);
  auto recorded = recording.get();
  // Unrecorded answers leave `batch` unsent, and `next` with it, whose
  // answer is dropped: the server answers both the same when they go again.
  if (!recorded) return fail(std::move(recorded).error());
  following = std::move(*recorded);
  return answered<Results>(list, *token, std::move(answer),
                           [&](const std::string& renewed) { return server_.push(renewed, next.commands); });
}

SyncResult<std::size_t> Syncer::pull_phase(ListLock& list) {
  std::size_t pulled = 0;
  for (;;) {
    auto after = under_list(list, [](Tovlane& facade) { return sync::cursor(facade); });
    if (!after) return fail(std::move(after).error());
    auto page = with_token<sync::PullPage>(
        list, [&](const std::string& token) { return server_.pull(token, *after); });
    if (!page) return fail(std::move(page).error());
    auto applied = under_list(list, [&](Tovlane& facade) { return sync::apply_pull(facade, *page); });
    if (!applied) return fail(std::move(applied).error());
    pulled += page->items.size() + page->contexts.size() + (page->preferences ? 1 : 0);
    if (!page->has_more || page->cursor <= *after) return pulled;
  }
}

template <class T, class Request>
SyncResult<T> Syncer::with_token(ListLock& list, Request request) {
  TOVLANE_TRY(check_not_held());
  auto token = access_token(list);
  if (!token) return fail(held_after(std::move(token).error()));
  return answered<T>(list, *token, request(*token), request);
}

template <class T, class Request>
SyncResult<T> Syncer::answered(ListLock& list, const std::string& token, sync::ServerResult<T> answer,
                               Request request) {
  if (!answer && answer.error().template is<sync::ServerError::Unauthorised>()) {
    auto renewed = renew(list, token);
    if (!renewed) return fail(held_after(std::move(renewed).error()));
    answer = request(*renewed);
  }
  if (!answer) return fail(held_after(server_failure(std::move(answer).error())));
  return std::move(*answer);
}

SyncError Syncer::held_after(SyncError error) {
  if (!error.is<SyncError::ServerFailure>()) return error;
  const sync::ServerError& cause = error.as<SyncError::ServerFailure>().error;
  if (!cause.is<sync::ServerError::TooManyRequests>()) return error;
  if (!hold_for(cause.as<sync::ServerError::TooManyRequests>().seconds)) return unavailable();
  return error;
}

SyncResult<Syncer::Settled> Syncer::settle(ListLock& list) {
  auto read = under_list(list, [](Tovlane& facade) -> Tovlane::Result<Settled> {
    auto settled = facade.settle_account();
    if (!settled) return fail(std::move(settled).error());
    const std::uint64_t generation =
        facade.store().session_changes()->generation_of(store::stored_account(settled->session));
    return Settled{std::move(*settled), generation};
  });
  if (!read) return fail(std::move(read).error());
  if (read->account.signed_out) (void)server_.revoke(read->account.signed_out->refresh_token);
  return std::move(*read);
}

SyncResult<model::Session> Syncer::stored_session(ListLock& list) {
  auto read = settle(list);
  if (!read) return fail(std::move(read).error());
  if (!read->account.session) return fail(not_signed_in());
  return std::move(*read->account.session);
}

SyncResult<std::string> Syncer::access_token(ListLock& list) {
  auto held = token_lock_.lock();
  if (!held) return fail(unavailable());
  auto session = stored_session(list);
  if (!session) return fail(std::move(session).error());
  if (session->needs_refresh(utc_->now())) return refresh(list, session->refresh_token);
  return session->access_token;
}

SyncResult<Syncer::StreamToken> Syncer::stream_token(ListLock& list) {
  auto held = token_lock_.lock();
  if (!held) return fail(unavailable());
  // A refresh stores a new session: the second reading is of that one, and
  // is used as it is.
  for (int reading = 0;; ++reading) {
    auto read = settle(list);
    if (!read) return fail(std::move(read).error());
    const std::optional<model::Session>& session = read->account.session;
    const std::uint64_t generation = read->generation;
    if (!session) return fail(not_signed_in());
    if (reading > 0 || !session->needs_refresh(utc_->now())) return StreamToken{session->access_token, generation};
    auto refreshed = refresh(list, session->refresh_token);
    if (!refreshed) return fail(std::move(refreshed).error());
  }
}

SyncResult<std::string> Syncer::renew(ListLock& list, const std::string& rejected) {
  auto held = token_lock_.lock();
  if (!held) return fail(unavailable());
  auto session = stored_session(list);
  if (!session) return fail(std::move(session).error());
  if (session->access_token != rejected) return session->access_token;
  return refresh(list, session->refresh_token);
}

SyncResult<std::string> Syncer::refresh(ListLock& list, const std::string& refresh_token) {
  auto tokens = server_.refresh(refresh_token);
  if (!tokens) {
    if (!tokens.error().is<sync::ServerError::Unauthorised>()) {
      return fail(server_failure(std::move(tokens).error()));
    }
    // The server no longer knows this session: sign out here too, keeping
    // the list and the queue for the next sign-in.
    auto signed_out = under_list(list, [](Tovlane& facade) { return facade.sign_out(); });
    if (!signed_out) return fail(std::move(signed_out).error());
    return fail(not_signed_in());
  }
  model::Session session = model::Session::from_tokens(std::move(*tokens), utc_->now());
  auto stored = under_list(list, [&](Tovlane& facade) { return facade.store_session(session); });
  if (!stored) return fail(std::move(stored).error());
  return session.access_token;
}

SyncResult<Unit> Syncer::hold_for(std::uint64_t seconds) {
  // Capped at a day, which also keeps the deadline representable.
  const auto wait = std::chrono::seconds(
      static_cast<std::int64_t>(std::min(seconds, syncer::kLongestHoldSeconds)));
  const MonotonicClock::Instant deadline = monotonic_->now() + wait;
  auto held = hold_.lock();
  if (!held) return fail(unavailable());
  **held = deadline;
  return Unit{};
}

SyncResult<Unit> Syncer::check_not_held() {
  std::optional<MonotonicClock::Instant> deadline;
  {
    auto held = hold_.lock();
    if (!held) return fail(unavailable());
    deadline = **held;
  }
  if (!deadline) return Unit{};
  const auto left = *deadline - monotonic_->now();
  if (left <= MonotonicClock::Instant::duration::zero()) return Unit{};
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
  return fail(server_failure(
      sync::ServerError{sync::ServerError::TooManyRequests{static_cast<std::uint64_t>(seconds)}}));
}

}  // namespace tovlane
