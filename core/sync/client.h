#pragma once
// The one account-and-sync client of the process. It owns the sync engine
// and shares the list with the rest of the app, and it runs two endless
// loops on threads the host starts for it: the sync loop (run_syncs), which
// syncs whenever it is woken and at the latest every sync_interval, and the
// event-stream loop (listen), which keeps the server's event stream open and
// wakes the sync loop on every poke. It keeps a small status in memory (a
// sync is under way, the last success, the last problem) and tells the host
// of changes through its Listener. Signing in and out are its operations too
// (client_sign_in.cpp).
//
// Locks: the list lock is the outermost lock of the system and is never
// held across a request or taken while a client lock is held; the client's
// own locks (status, wake flag, listener) only guard their field. No lock is
// held while the listener runs.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "core/base/clock.h"
#include "core/base/expected.h"
#include "core/base/monotonic_clock.h"
#include "core/base/random.h"
#include "core/base/timestamp.h"
#include "core/sync/account_view.h"
#include "core/sync/http.h"
#include "core/sync/listener.h"
#include "core/sync/problem.h"
#include "core/sync/reconnect.h"
#include "core/sync/stop.h"
#include "core/sync/syncer.h"

namespace tovlane {

namespace client {

using Duration = std::chrono::milliseconds;

// The loops' timings, fixed at construction; tests scale them down.
struct Durations {
  Duration sync_interval = std::chrono::seconds(300);  // longest wait between syncs; after NotSignedIn
  Duration failure_retry = std::chrono::seconds(30);   // after any other failed sync
  Duration no_token_retry = std::chrono::seconds(5);   // event stream while no token can be had
  Duration backoff_start = std::chrono::seconds(1);    // first reconnect delay
  Duration backoff_cap = std::chrono::seconds(60);     // largest reconnect delay

  bool operator==(const Durations&) const = default;
};

// What the client reads time and chance from; null members get the
// system's clocks and entropy.
struct Options {
  Durations durations;
  std::shared_ptr<Clock> utc;
  std::shared_ptr<MonotonicClock> monotonic;
  std::shared_ptr<RandomSource> random;  // used by the event-stream loop only
};

// Never stored: every start of the app begins with the empty status.
struct Status {
  bool syncing = false;                  // a sync of the sync loop is under way
  std::optional<Timestamp> last_synced;  // when the last successful sync ended, in this run
  std::optional<std::string> problem;    // the last failed sync's or link sign-in's message

  bool operator==(const Status&) const = default;
};

// The status problem of a failed sync:
// "The last sync failed: " + the cause + ". Tovlane tries again shortly."
std::string sync_failure(const SyncError& error);

// The base URL to use: always `default_url`. The override (an environment
// variable's value at start-up) is discarded, so the app only ever talks to
// its built-in services.
std::string server_url(const std::optional<std::string>& override_url, std::string_view default_url);

}  // namespace client

class Client {
 public:
  using Duration = client::Duration;

  // Does no input or output and cannot fail. `device_noun` names this kind
  // of device in sign-in messages ("computer").
  Client(std::shared_ptr<ListLock> list, std::shared_ptr<const sync::Server> server,
         std::filesystem::path app_data_dir, std::string device_noun, client::Options options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const client::Durations& durations() const { return durations_; }

  // --- Listener ---
  // Replaces the current listener (a Silent one at first).
  void set_listener(std::shared_ptr<Listener> listener);
  // A new reference to the current listener; call it with no lock held.
  std::shared_ptr<Listener> listener() const;

  // --- Wake-ups ---
  // Asks the sync loop for a sync soon. Only sets a flag: cheap, callable
  // from any thread, also while holding the list lock.
  void wake();
  // Waits until woken, `stop` is raised, or `timeout` has passed. Clears the
  // flag unless stopped; true when it was woken (not timed out or stopped).
  bool wait_for_wake(Duration timeout, const Stop& stop);

  // --- The loops (each on a thread of its own; they return only when their
  // Stop is raised) ---
  void run_syncs(const Stop& stop);
  void listen(const Stop& stop);
  // One pass of the sync loop after its wait: syncs when signed in, and
  // returns the wait before the next pass (`wait` unchanged when signed out).
  Duration sync_once(Duration wait);
  // One pass of the event-stream loop: gets a token, reads the stream while
  // it lasts. Returns the wait before the next pass, or none once `stop` is
  // raised while reading. A change of the stored account ends the stream at
  // once (new tokens for the same account do not); every next pass follows
  // the back-off's wait.
  std::optional<Duration> listen_once(client::Reconnect& reconnect, const Stop& stop);

  // --- Account state ---
  // From local data only: the stored session and list account and the status.
  Expected<AccountView, Problem> account();

  // --- Sign-in and sign-out (client_sign_in.cpp; blocking, any thread) ---
  // Asks the sign-in service to mail a link and records the request.
  Expected<Unit, Problem> request_sign_in_link(std::string_view email);
  // Signs in with a pasted code or a whole link; true when the local list
  // was emptied because the account is not the one it belonged to.
  Expected<bool, Problem> sign_in(std::string_view code_or_link);
  // For a deep link: false (doing nothing) when it is not a sign-in link;
  // otherwise signs in, a failure becoming the status problem, and true.
  bool sign_in_from_link(std::string_view link);
  // Forgets the session here, then revokes it at the service.
  Expected<Unit, Problem> sign_out();

 private:
  // Settles an account change cut short or a session over another account's
  // list (Syncer::settle), telling the listener what changed; true when a
  // session may exchange with the servers.
  bool settle_account();
  // Resets the status to its start values (after a sign-in or sign-out).
  void reset_status();
  void set_problem(std::string problem);
  // Reads the stream until it ends; false when stopped while reading.
  bool read_pokes(sync::EventStream& stream, const Stop& stop, bool& poked);
  // The stream being read, while the account it was opened for is still
  // the stored one (at `generation`); false, keeping nothing, once it is not.
  bool keep_open_stream(sync::EventStream& stream, std::uint64_t generation);
  void forget_open_stream();
  // On every change of the stored account: ends the stream being read.
  void on_session_changed();

  std::shared_ptr<ListLock> list_;
  std::shared_ptr<const sync::Server> server_;
  std::shared_ptr<Clock> utc_;
  std::shared_ptr<MonotonicClock> monotonic_;
  std::shared_ptr<RandomSource> random_;
  Syncer syncer_;
  std::filesystem::path app_data_dir_;
  std::string device_noun_;
  client::Durations durations_;

  std::mutex status_mutex_;
  client::Status status_;  // guarded by status_mutex_

  std::mutex wake_mutex_;
  bool woken_ = true;  // guarded by wake_mutex_; true, so the first pass runs at once
  std::condition_variable wake_signal_;

  mutable std::shared_mutex listener_mutex_;
  std::shared_ptr<Listener> listener_;  // guarded by listener_mutex_

  // Taken by the thread changing the session, inside the list lock.
  std::mutex stream_mutex_;
  sync::EventStream* open_stream_ = nullptr;  // guarded by stream_mutex_

  std::shared_ptr<store::SessionChanges> session_changes_;
  std::uint64_t session_subscription_ = 0;
};

}  // namespace tovlane
