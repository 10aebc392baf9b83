#pragma once
// The list's SQLite database: one connection for the life of the process,
// plus the credential store that holds the signed-in session. Every use comes
// from a holder of the list lock, so the store takes no lock of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/expected.h"
#include "core/base/json_error.h"
#include "core/base/uuid.h"
#include "core/model/account_records.h"
#include "core/model/command_target.h"
#include "core/model/error.h"
#include "core/model/pending_command.h"
#include "core/model/records.h"
#include "core/store/credential_store.h"
#include "core/store/session_changes.h"
#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_statement.h"
#include "core/store/statement_cache.h"

namespace tovlane::store {

// Where the database stands: two readings are equal only while nothing was
// written. `writes` moves with every row this store's connection writes
// (SQLite counts them, so every statement moves it, whichever code ran it)
// and with every rollback of a transaction that wrote, which can undo what
// a reader saw inside it; `data_version` moves with every commit of another connection
// (PRAGMA data_version).
struct WriteGeneration {
  std::int64_t writes = 0;
  std::int64_t data_version = 0;
  bool operator==(const WriteGeneration&) const = default;
};

// The server version at which the queued command `id` was applied.
struct AppliedVersion {
  Uuid id;
  std::int64_t version = 0;
  // The command's seq as read with it, when known: its row is then found
  // without the id's index (a seq that is not the id's changes nothing).
  std::optional<std::int64_t> seq;
};

// A queued command with its seq, its place in the queue.
struct QueuedCommand {
  std::int64_t seq = 0;
  model::PendingCommand command;
};

// PRAGMA synchronous = NORMAL: in WAL mode, commits reach the disk at the
// next checkpoint or at the next commit made at a fuller level.
inline constexpr std::int64_t kSynchronousNormal = 1;

class Store {
 public:
  // What a device-setting decoder yields: T of its json::Result<T>.
  template <class Decode>
  using DecodedType = std::remove_cvref_t<
      decltype(std::declval<std::invoke_result_t<Decode&, std::string_view>>().value())>;

  // Opens (creating it when missing) the database at `path`, taken as the
  // bytes it is; its directory must exist. Brings the schema up to date and
  // moves a session left in the database into `credentials`. A file that is
  // not a database fails with `Storage` and is left untouched.
  static Expected<Store, model::Error> open(const std::string& path,
                                            std::shared_ptr<CredentialStore> credentials);

  Store(Store&&) noexcept = default;
  Store& operator=(Store&&) noexcept = default;

  // Runs `work(store)`, which returns Expected<T, model::Error>, inside one
  // transaction (BEGIN IMMEDIATE: the write lock is taken at once). Commits
  // when the work succeeds, rolls back when it fails and returns the work's
  // result. A session change made by the work reaches the credential store
  // only after the commit.
  template <class Work>
  std::invoke_result_t<Work&, Store&> in_transaction(Work&& work);

  // The same, but the COMMIT does not wait for the disk (synchronous NORMAL
  // for this one transaction; the level in force before is restored after).
  // A crash of the process keeps it; a crash of the system or a power cut may
  // lose it whole, never a part of it. Only for writes that the server gives
  // again when they are lost, such as the answers to a push: every local
  // edit still commits with the connection's own level.
  template <class Work>
  std::invoke_result_t<Work&, Store&> in_unsynced_transaction(Work&& work);

  // For a session change that goes with other writes and must not leave them
  // behind when the credential store refuses it: writes `session_json` to
  // the credential store at once (none removes it there), and only then runs
  // `work` in one transaction, which also deletes any session row. When the
  // credential store refuses, nothing else runs; when the transaction fails,
  // the credential store gets back what it held. `work` must not change the
  // session itself. When the credential store also refuses the earlier item
  // back, the item is removed: no session is better than the new one over
  // data it was not meant for.
  template <class Work>
  std::invoke_result_t<Work&, Store&> in_transaction_after_session(const std::optional<std::string>& session_json,
                                                                   Work&& work);

  // Closes the connection (SQLite folds the write-ahead log into the file, as
  // at the end of the process), runs `while_closed`, then opens the same file
  // again. For replacing the process by exec, which returns only when it
  // failed. Not inside a transaction; nothing may use the store meanwhile.
  Expected<Unit, model::Error> closed_while(const std::function<void()>& while_closed);

  // Writes a compacted copy of the whole database to a new file at `path`
  // (taken as the bytes it is). An existing non-empty file is refused.
  Expected<Unit, model::Error> back_up(const std::string& path);

  // The signed-in session's JSON text, or none ("null" reads as none).
  Expected<std::optional<std::string>, model::Error> session();
  // The same, given the credential item's text read beforehand.
  Expected<std::optional<std::string>, model::Error> session_from_item(std::optional<std::string> item);
  // Stores the session's JSON text in the credential store, or removes it
  // there when none, and deletes any session row of the database.
  Expected<Unit, model::Error> set_session(std::optional<std::string> session_json);

  // Announces every change of the stored session, for as long as anyone
  // holds it (also after this store is gone).
  std::shared_ptr<SessionChanges> session_changes() const { return session_changes_; }

  // The session as a record (typed forms of the two above); a stored text
  // that does not read fails with `Corrupt`.
  Expected<std::optional<model::Session>, model::Error> session_record();
  // The same, given the credential item's text as read from credentials()
  // just before (by a thread that may wait for it without the list lock).
  Expected<std::optional<model::Session>, model::Error> session_record_from_item(std::optional<std::string> item);
  // The credential store; its reads may wait for the user.
  std::shared_ptr<CredentialStore> credentials() const { return credentials_; }
  Expected<Unit, model::Error> set_session_record(const std::optional<model::Session>& session);

  // --- Rows (store_pending.cpp, store_confirmed.cpp, store_pins.cpp,
  // store_device_settings.cpp, store_account_settings.cpp) ---
  //
  // Reads are strict about the database (a value of the wrong type fails with
  // `Storage`) and about JSON columns (a text the reader refuses fails with
  // `Corrupt`), but lenient about ids, times, statuses and target kinds, so
  // that one odd value cannot make the list unreadable: an id that is not a
  // UUID reads as the nil UUID, an unreadable time as none. A failure in any
  // row fails the whole read.

  // The queue of local changes, oldest first. Queuing an id that is already
  // queued fails with `Storage`.
  Expected<Unit, model::Error> insert_pending(const model::PendingCommand& command);
  Expected<std::vector<model::PendingCommand>, model::Error> pending_commands();
  // Deleting an id that is not queued succeeds.
  Expected<Unit, model::Error> delete_pending(const Uuid& id);
  // The same for each of `ids`, with one statement for them all.
  Expected<Unit, model::Error> delete_pending(std::span<const Uuid> ids);
  // Records the server version at which the command was applied; an id that
  // is not queued changes nothing and succeeds.
  Expected<Unit, model::Error> set_applied_version(const Uuid& id, std::int64_t version);
  // The same for each of `versions`, with one statement for them all.
  Expected<Unit, model::Error> set_applied_versions(std::span<const AppliedVersion> versions);
  // The first `limit` commands without an applied version, oldest first.
  Expected<std::vector<model::PendingCommand>, model::Error> unsent_commands(std::size_t limit);
  // The same, each with its seq.
  Expected<std::vector<QueuedCommand>, model::Error> unsent_queue(std::size_t limit);
  // The first `limit` of them queued after the command at `seq`.
  Expected<std::vector<QueuedCommand>, model::Error> unsent_queue_after(std::int64_t seq, std::size_t limit);
  // Deletes every command with an applied version that the confirmed row of
  // its target has reached (a command without such a row stays).
  Expected<Unit, model::Error> delete_confirmed_commands();
  // The same for one command, found by its id.
  Expected<Unit, model::Error> delete_if_confirmed(const Uuid& id);
  // The same for each of `ids`, with one statement for them all.
  Expected<Unit, model::Error> delete_if_confirmed(std::span<const Uuid> ids);

  // The state the server last confirmed, in no defined order.
  Expected<std::vector<model::Item>, model::Error> confirmed_items();
  Expected<std::vector<model::Context>, model::Error> confirmed_contexts();
  // The default preferences when none were confirmed yet.
  Expected<model::Preferences, model::Error> confirmed_preferences();
  // The confirmed version of the target's row; none without a row.
  Expected<std::optional<std::int64_t>, model::Error> confirmed_version(
      const model::CommandTarget& target);
  // The sync cursor; none before the first pull.
  Expected<std::optional<std::int64_t>, model::Error> cursor();
  // Forgets the cursor, so that the next pull starts from the beginning.
  Expected<Unit, model::Error> delete_cursor();

  // Items pinned on this device, in no defined order. Pinning twice or
  // unpinning what is not pinned changes nothing and succeeds.
  Expected<std::vector<Uuid>, model::Error> pinned_items();
  Expected<Unit, model::Error> set_pinned(const Uuid& id, bool pinned);

  // The device setting under `key` read with `decode` (text -> a
  // json::Result); none without a row. A text it refuses fails with `Corrupt`.
  template <class Decode>
  auto device_setting(std::string_view key, Decode decode)
      -> Expected<std::optional<DecodedType<Decode>>, model::Error>;
  // Stores a record's compact JSON text under `key`, replacing any value
  // there. The key "session" is refused: tokens never go into the database.
  Expected<Unit, model::Error> set_device_setting(std::string_view key, std::string_view json_text);

  // The optional settings keep their row when cleared: they store null.
  Expected<std::optional<model::ListAccount>, model::Error> list_account();
  Expected<Unit, model::Error> set_list_account(const std::optional<model::ListAccount>& account);
  Expected<std::optional<model::SignInRequest>, model::Error> sign_in_request();
  Expected<Unit, model::Error> set_sign_in_request(
      const std::optional<model::SignInRequest>& request);
  // An adoption under way, until its list change (account_operations.cpp).
  Expected<std::optional<model::AccountChange>, model::Error> account_change();
  Expected<Unit, model::Error> set_account_change(const std::optional<model::AccountChange>& change);
  // Placement bottom, not pinned, when never stored.
  Expected<model::NewItems, model::Error> new_items();
  Expected<Unit, model::Error> set_new_items(const model::NewItems& new_items);
  // Sharing on, no day of use, no version, when never stored.
  Expected<model::Usage, model::Error> usage();
  Expected<Unit, model::Error> set_usage(const model::Usage& usage);

  // The database's generation now. Readers that keep what they read compare
  // it with the generation they read at. Schema migrations run only while
  // the store opens, before anyone can read.
  Expected<WriteGeneration, model::Error> write_generation();
  // The generation's `writes` alone, read without a statement.
  std::int64_t writes() const;

  // A statement on the store's connection, for the row operations. It is
  // prepared once and kept for the next use of the same SQL text.
  Expected<Statement, model::Error> prepare(std::string_view sql);

 private:
  Store(Connection connection, std::shared_ptr<CredentialStore> credentials)
      : connection_(std::move(connection)), credentials_(std::move(credentials)) {}

  static Expected<Store, model::Error> initialise(Connection connection,
                                                  std::shared_ptr<CredentialStore> credentials);

  // Runs one statement without parameters (see prepare).
  Expected<Unit, model::Error> run(std::string_view sql);
  Expected<Unit, model::Error> begin_transaction();
  // PRAGMA synchronous: read, and set outside a transaction.
  Expected<std::int64_t, model::Error> synchronous_level();
  Expected<Unit, model::Error> set_synchronous_level(std::int64_t level);
  Expected<Unit, model::Error> commit_transaction();
  Expected<Unit, model::Error> rollback_transaction();
  void note_rollback();

  Expected<Unit, model::Error> move_legacy_session();
  Expected<std::optional<std::string>, model::Error> read_legacy_session_row();
  Expected<Unit, model::Error> delete_legacy_session_row();
  Expected<bool, model::Error> has_device_settings();
  // The raw text of a device setting; none without a row.
  Expected<std::optional<std::string>, model::Error> device_setting_text(std::string_view key);
  Expected<Unit, model::Error> apply_to_credentials(const std::optional<std::string>& session_json);
  // The credential store's item as it is, without the session row.
  Expected<std::optional<std::string>, model::Error> held_credentials();

  Connection connection_;
  // After the connection, so that it is gone before the connection closes;
  // held by pointer, as its statements point to it across moves of the store.
  std::unique_ptr<StatementCache> statements_ = std::make_unique<StatementCache>();
  std::shared_ptr<CredentialStore> credentials_;
  std::shared_ptr<SessionChanges> session_changes_ = std::make_shared<SessionChanges>();
  bool in_transaction_ = false;
  // Rollbacks of transactions that wrote, part of the generation's `writes`.
  std::int64_t rollbacks_ = 0;
  // Writes of the connections closed by closed_while: the generation's
  // `writes` goes on from where it was.
  std::int64_t earlier_connections_writes_ = 0;
  std::int64_t writes_at_begin_ = 0;
  // A session change made inside the running transaction, waiting for its
  // COMMIT: the credential store cannot roll back with the database.
  std::optional<std::optional<std::string>> held_session_;
};

template <class Work>
std::invoke_result_t<Work&, Store&> Store::in_transaction(Work&& work) {
  auto begun = begin_transaction();
  if (!begun) return fail(std::move(begun).error());
  std::invoke_result_t<Work&, Store&> result = work(*this);
  if (!result.ok()) {
    // A failed rollback leaves the database in doubt, which matters more
    // than the work's own error.
    auto rolled_back = rollback_transaction();
    if (!rolled_back) return fail(std::move(rolled_back).error());
    return result;
  }
  auto committed = commit_transaction();
  if (!committed) return fail(std::move(committed).error());
  return result;
}

template <class Work>
std::invoke_result_t<Work&, Store&> Store::in_unsynced_transaction(Work&& work) {
  auto level = synchronous_level();
  if (!level) return fail(std::move(level).error());
  auto relaxed = set_synchronous_level(kSynchronousNormal);
  if (!relaxed) return fail(std::move(relaxed).error());
  auto result = in_transaction(std::forward<Work>(work));
  // Left relaxed, every later edit would commit without waiting for the disk.
  auto restored = set_synchronous_level(*level);
  if (!restored) return fail(std::move(restored).error());
  return result;
}

template <class Work>
std::invoke_result_t<Work&, Store&> Store::in_transaction_after_session(
    const std::optional<std::string>& session_json, Work&& work) {
  using Result = std::invoke_result_t<Work&, Store&>;
  auto previous = held_credentials();
  if (!previous) return fail(std::move(previous).error());
  auto written = apply_to_credentials(session_json);
  if (!written) return fail(std::move(written).error());
  Result result = in_transaction([&](Store& store) -> Result {
    auto cleared = store.delete_legacy_session_row();
    if (!cleared) return fail(std::move(cleared).error());
    return work(store);
  });
  // The database is as it was: so must the credential store be. The
  // transaction's error is the one reported either way.
  if (!result.ok() && !apply_to_credentials(*previous).ok()) (void)apply_to_credentials(std::nullopt);
  return result;
}

template <class Decode>
auto Store::device_setting(std::string_view key, Decode decode)
    -> Expected<std::optional<DecodedType<Decode>>, model::Error> {
  auto text = device_setting_text(key);
  if (!text) return fail(std::move(text).error());
  if (!*text) return std::optional<DecodedType<Decode>>();
  auto record = decode(std::string_view(**text));
  if (!record) return fail(model::Error::corrupt(std::move(record).error()));
  return std::optional<DecodedType<Decode>>(std::move(*record));
}

}  // namespace tovlane::store
