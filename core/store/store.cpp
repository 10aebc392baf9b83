#include "core/store/store.h"

#include "core/store/schema.h"
#include "core/store/sqlite_path.h"

namespace tovlane::store {
namespace {

// Setting the mode makes SQLite read the file header, so a file that is not
// a database fails here, before anything is written to it.
Expected<Unit, model::Error> use_write_ahead_log(sqlite3* db) {
  auto statement = Statement::prepare(db, "PRAGMA journal_mode = WAL");
  if (!statement) return fail(std::move(statement).error());
  return statement->run();
}

}  // namespace

Expected<Store, model::Error> Store::open(const std::string& path,
                                          std::shared_ptr<CredentialStore> credentials) {
  auto connection = open_connection(path);
  if (!connection) return fail(std::move(connection).error());
  TOVLANE_TRY(use_write_ahead_log(connection->get()));
  return initialise(std::move(*connection), std::move(credentials));
}

Expected<Store, model::Error> Store::initialise(Connection connection,
                                                std::shared_ptr<CredentialStore> credentials) {
  // On failure the connection is closed on return, which rolls back a
  // migration left open: the file keeps only whole, committed migrations.
  TOVLANE_TRY(bring_schema_up_to_date(connection.get()));
  Store store(std::move(connection), std::move(credentials));
  // Before anything (a backup above all) can copy the tokens elsewhere.
  TOVLANE_TRY(store.move_legacy_session());
  return store;
}

Expected<Statement, model::Error> Store::prepare(std::string_view sql) {
  return Statement::prepare(connection_.get(), sql, *statements_);
}

Expected<Unit, model::Error> Store::run(std::string_view sql) {
  auto statement = prepare(sql);
  if (!statement) return fail(std::move(statement).error());
  return statement->run();
}

std::int64_t Store::writes() const {
  // All only grow, so their sum moves whenever one does.
  return static_cast<std::int64_t>(sqlite3_total_changes64(connection_.get())) + rollbacks_ +
         earlier_connections_writes_;
}

Expected<WriteGeneration, model::Error> Store::write_generation() {
  auto statement = prepare("PRAGMA data_version");
  if (!statement) return fail(std::move(statement).error());
  auto has_row = statement->step();
  if (!has_row) return fail(std::move(has_row).error());
  if (!*has_row) return fail(model::Error::storage("PRAGMA data_version gave no row"));
  auto version = statement->int64(0);
  if (!version) return fail(std::move(version).error());
  return WriteGeneration{writes(), *version};
}

Expected<Unit, model::Error> Store::closed_while(const std::function<void()>& while_closed) {
  const char* file = sqlite3_db_filename(connection_.get(), "main");
  if (file == nullptr || *file == '\0') return fail(model::Error::storage("the database has no file to open again"));
  const std::string path = file;
  const std::int64_t writes_so_far = writes();
  statements_->clear();
  connection_.reset();
  while_closed();
  auto reopened = open_connection(path);
  if (!reopened) return fail(std::move(reopened).error());
  TOVLANE_TRY(use_write_ahead_log(reopened->get()));
  connection_ = std::move(*reopened);
  earlier_connections_writes_ = writes_so_far - rollbacks_;
  return Unit{};
}

Expected<Unit, model::Error> Store::back_up(const std::string& path) {
  const std::optional<std::string> uri = sqlite_file_uri(path);
  if (!uri) return fail(model::Error::storage("the backup path holds a NUL byte"));
  auto statement = prepare("VACUUM INTO ?1");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, *uri));
  return statement->run();
}

Expected<Unit, model::Error> Store::begin_transaction() {
  TOVLANE_TRY(run("BEGIN IMMEDIATE"));
  in_transaction_ = true;
  writes_at_begin_ = writes();
  held_session_.reset();
  return Unit{};
}

Expected<std::int64_t, model::Error> Store::synchronous_level() {
  auto statement = prepare("PRAGMA synchronous");
  if (!statement) return fail(std::move(statement).error());
  auto has_row = statement->step();
  if (!has_row) return fail(std::move(has_row).error());
  if (!*has_row) return fail(model::Error::storage("PRAGMA synchronous gave no row"));
  return statement->int64(0);
}

Expected<Unit, model::Error> Store::set_synchronous_level(std::int64_t level) {
  return run("PRAGMA synchronous = " + std::to_string(level));
}

Expected<Unit, model::Error> Store::commit_transaction() {
  auto committed = run("COMMIT");
  if (!committed) {
    // SQLite may leave the transaction open after a failed COMMIT (a busy
    // lock, a deferred constraint); later statements must not run inside it.
    if (!sqlite3_get_autocommit(connection_.get())) {
      (void)execute_batch(connection_.get(), "ROLLBACK");
    }
    note_rollback();
    in_transaction_ = false;
    held_session_.reset();
    return committed;
  }
  in_transaction_ = false;
  std::optional<std::optional<std::string>> held = std::exchange(held_session_, std::nullopt);
  if (held) return apply_to_credentials(*held);
  return Unit{};
}

void Store::note_rollback() {
  // Undoing nothing changes nothing a reader could have seen.
  if (writes() != writes_at_begin_) ++rollbacks_;
}

Expected<Unit, model::Error> Store::rollback_transaction() {
  note_rollback();
  in_transaction_ = false;
  held_session_.reset();
  // Some failures (a full disk, an I/O error) make SQLite roll back by
  // itself; a second ROLLBACK would only report that none is active.
  if (sqlite3_get_autocommit(connection_.get())) return Unit{};
  return execute_batch(connection_.get(), "ROLLBACK");
}

}  // namespace tovlane::store
