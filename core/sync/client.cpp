#include "core/sync/client.h"

#include <algorithm>
#include <utility>

namespace tovlane {

namespace client {

std::string sync_failure(const SyncError& error) {
  return "The last sync failed: " + error.message() + ". Tovlane tries again shortly.";
}

std::string server_url(const std::optional<std::string>&, std::string_view default_url) {
  return std::string(default_url);
}

}  // namespace client

namespace {

template <class T, class Default>
std::shared_ptr<T> or_default(std::shared_ptr<T> given) {
  if (given) return given;
  return std::make_shared<Default>();
}

// How long a 429 asks the stream to stay away, capped like the sync's hold.
client::Duration retry_after(const sync::ServerError& error) {
  if (!error.is<sync::ServerError::TooManyRequests>()) return client::Duration::zero();
  const std::uint64_t seconds = error.as<sync::ServerError::TooManyRequests>().seconds;
  return std::chrono::seconds(static_cast<std::int64_t>(std::min(seconds, syncer::kLongestHoldSeconds)));
}

}  // namespace

Client::Client(std::shared_ptr<ListLock> list, std::shared_ptr<const sync::Server> server,
               std::filesystem::path app_data_dir, std::string device_noun, client::Options options)
    : list_(std::move(list)),
      server_(std::move(server)),
      utc_(or_default<Clock, SystemClock>(std::move(options.utc))),
      monotonic_(or_default<MonotonicClock, SteadyClock>(std::move(options.monotonic))),
      random_(or_default<RandomSource, SystemRandom>(std::move(options.random))),
      syncer_(*server_, utc_, monotonic_),
      app_data_dir_(std::move(app_data_dir)),
      device_noun_(std::move(device_noun)),
      durations_(options.durations),
      listener_(std::make_shared<Silent>()) {
  // Nobody else holds the list yet; a poisoned one never changes a session.
  if (auto held = list_->lock()) session_changes_ = (*held)->store().session_changes();
  if (!session_changes_) session_changes_ = std::make_shared<store::SessionChanges>();
  session_subscription_ = session_changes_->subscribe([this] { on_session_changed(); });
}

Client::~Client() { session_changes_->unsubscribe(session_subscription_); }

void Client::set_listener(std::shared_ptr<Listener> listener) {
  std::unique_lock hold(listener_mutex_);
  listener_ = std::move(listener);
}

std::shared_ptr<Listener> Client::listener() const {
  std::shared_lock hold(listener_mutex_);
  return listener_;
}

void Client::wake() {
  {
    std::lock_guard hold(wake_mutex_);
    woken_ = true;
  }
  wake_signal_.notify_all();
}

bool Client::wait_for_wake(Duration timeout, const Stop& stop) {
  std::unique_lock hold(wake_mutex_);
  wake_signal_.wait_for(hold, timeout, [&] { return woken_ || stop.is_stopped(); });
  if (stop.is_stopped()) return false;
  return std::exchange(woken_, false);
}

void Client::run_syncs(const Stop& stop) {
  Duration wait = durations_.sync_interval;
  for (;;) {
    wait_for_wake(wait, stop);
    if (stop.is_stopped()) return;
    wait = sync_once(wait);
  }
}

Client::Duration Client::sync_once(Duration wait) {
  // A signed-out device never contacts the server and keeps its status.
  if (!settle_account()) return wait;
  {
    std::lock_guard hold(status_mutex_);
    status_.syncing = true;
  }
  listener()->account_changed();

  auto synced = syncer_.sync(*list_);
  const bool signed_out = !synced && synced.error().is<SyncError::NotSignedIn>();
  std::optional<std::string> problem;
  if (!synced && !signed_out) problem = client::sync_failure(synced.error());
  {
    std::lock_guard hold(status_mutex_);
    status_.syncing = false;
    if (synced) {
      status_.last_synced = utc_->now();
      status_.problem.reset();
    } else if (signed_out) {
      status_.last_synced.reset();
      status_.problem.reset();
    } else {
      status_.problem = std::move(problem);
    }
  }
  if (synced && synced->pushed + synced->pulled > 0) listener()->list_changed();
  listener()->account_changed();
  return synced || signed_out ? durations_.sync_interval : durations_.failure_retry;
}

void Client::listen(const Stop& stop) {
  client::Reconnect reconnect(durations_.backoff_start, durations_.backoff_cap);
  for (;;) {
    const std::optional<Duration> wait = listen_once(reconnect, stop);
    if (!wait || stop.wait(*wait)) return;
  }
}

std::optional<Client::Duration> Client::listen_once(client::Reconnect& reconnect, const Stop& stop) {
  if (stop.is_stopped()) return std::nullopt;
  if (!settle_account()) return durations_.no_token_retry;
  auto token = syncer_.stream_token(*list_);
  if (!token) return durations_.no_token_retry;
  auto stream = server_->open_stream(token->access_token);
  if (!stream) return reconnect.next_wait(*random_, retry_after(stream.error()));
  // Another account stored while connecting: listen for that one, after the
  // back-off's wait like any other reconnect.
  if (!keep_open_stream(**stream, token->generation)) return reconnect.next_wait(*random_);

  const MonotonicClock::Instant opened = monotonic_->now();
  wake();  // changes made while the stream was closed
  bool poked = false;
  const bool ended = read_pokes(**stream, stop, poked);
  forget_open_stream();
  stream->reset();
  if (!ended) return std::nullopt;
  reconnect.connection_ended(std::chrono::duration_cast<Duration>(monotonic_->now() - opened), poked);
  return reconnect.next_wait(*random_);
}

bool Client::keep_open_stream(sync::EventStream& stream, std::uint64_t generation) {
  std::lock_guard hold(stream_mutex_);
  // Read under the stream lock: a change after this finds the stream kept.
  if (session_changes_->generation() != generation) return false;
  open_stream_ = &stream;
  return true;
}

void Client::forget_open_stream() {
  std::lock_guard hold(stream_mutex_);
  open_stream_ = nullptr;
}

void Client::on_session_changed() {
  std::lock_guard hold(stream_mutex_);
  if (open_stream_ != nullptr) open_stream_->interrupt();
}

bool Client::read_pokes(sync::EventStream& stream, const Stop& stop, bool& poked) {
  while (stream.next()) {
    if (stop.is_stopped()) return false;
    poked = true;
    listener()->poked();
    wake();
  }
  return true;
}

namespace {

// Readings of the credential item made with the list lock free before it is
// read under the lock, when the session changed during each of them.
constexpr int kFreeReadings = 3;

}  // namespace

Expected<AccountView, Problem> Client::account() {
  AccountView view;
  // The credential store may wait for the user (an unlock prompt): it is
  // read with the list lock free, so that list commands go on meanwhile. The
  // item counts only if the session did not change while the lock was free;
  // otherwise it is read again.
  for (int reading = 0;; ++reading) {
    std::shared_ptr<store::CredentialStore> credentials;
    std::uint64_t generation = 0;
    {
      auto held = list_->lock();
      if (!held) return fail(Problem::unavailable());
      credentials = (*held)->store().credentials();
      generation = session_changes_->generation();
    }
    std::optional<std::optional<std::string>> item;
    if (reading < kFreeReadings) {
      auto read = credentials->read();
      if (!read) return fail(Problem::from(model::Error::storage(std::move(read).error().message)));
      item = std::move(*read);
    }
    auto held = list_->lock();
    if (!held) return fail(Problem::unavailable());
    if (item && session_changes_->generation() != generation) continue;
    auto session = item ? (*held)->session_from_item(std::move(*item)) : (*held)->session();
    if (!session) return fail(Problem::from(session.error()));
    auto account = (*held)->list_account();
    if (!account) return fail(Problem::from(account.error()));
    view.signed_in = session->has_value();
    if (*session) view.email = (*session)->email;
    if (*account) view.list_email = (*account)->email;
    break;
  }
  std::lock_guard hold(status_mutex_);
  view.syncing = status_.syncing;
  view.last_synced = status_.last_synced;
  view.problem = status_.problem;
  return view;
}

bool Client::settle_account() {
  auto settled = syncer_.settle(*list_);
  if (!settled) return false;
  const SettledAccount& account = settled->account;
  if (account.list_reset || account.signed_out) {
    // The account changed under the status: it starts afresh, as after a
    // sign-in or a sign-out.
    reset_status();
    const std::shared_ptr<Listener> listener = this->listener();
    if (account.list_reset) listener->list_changed();
    listener->account_changed();
  }
  return account.session.has_value();
}

void Client::reset_status() {
  std::lock_guard hold(status_mutex_);
  status_ = client::Status{};
}

void Client::set_problem(std::string problem) {
  std::lock_guard hold(status_mutex_);
  status_.problem = std::move(problem);
}

}  // namespace tovlane
