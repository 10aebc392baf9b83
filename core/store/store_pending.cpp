// The queue of pending commands: every local edit is appended here and stays
// until the server has confirmed or rejected it. `seq` keeps queue order.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

#include "core/model/change_json.h"
#include "core/store/row_values.h"
#include "core/store/store.h"

namespace tovlane::store {
namespace {

// Lenient: an unknown kind is an item target, and the preferences take no
// id, so their stored id is not even looked at.
Expected<model::CommandTarget, model::Error> read_target(const Statement& row, int kind_column,
                                                         int id_column) {
  auto kind = row.text(kind_column);
  if (!kind) return fail(std::move(kind).error());
  using Kind = model::CommandTarget::Kind;
  if (*kind == model::CommandTarget::to_string(Kind::Preferences)) {
    return model::CommandTarget::preferences();
  }
  // Text that is not a UUID does not fail the row; it reads as the nil id.
  auto id = read_id(row, id_column);
  if (!id) return fail(std::move(id).error());
  if (*kind == model::CommandTarget::to_string(Kind::Context)) {
    return model::CommandTarget::context(*id);
  }
  return model::CommandTarget::item(*id);
}

// Columns are taken by position, 0 to 5: id, target kind, target id, change, applied version,
// queue time. Both SELECT lists in this file have to keep that order. The first column that cannot
// be read ends the row with its error.
Expected<model::PendingCommand, model::Error> read_pending_row(const Statement& row) {
  model::PendingCommand command;
  auto id = read_id(row, 0);
  if (!id) return fail(std::move(id).error());
  command.id = *id;
  auto target = read_target(row, 1, 2);
  if (!target) return fail(std::move(target).error());
  command.target = *target;
  auto change = read_json(row, 3, model::read_change);
  if (!change) return fail(std::move(change).error());
  command.change = std::move(*change);
  // Two layers: the outer result says whether the column could be read, the inner optional is none
  // for SQL NULL, which marks a command as unsent.
  auto applied_version = row.optional_int64(4);
  if (!applied_version) return fail(std::move(applied_version).error());
  command.applied_version = *applied_version;
  // Also two layers: NULL or text that is no time gives none, while a blob fails the row.
  auto queued_at = read_time(row, 5);
  if (!queued_at) return fail(std::move(queued_at).error());
  command.queued_at = *queued_at;
  return command;
}

// Column 6 is the seq, after the columns read_pending_row reads.
Expected<QueuedCommand, model::Error> read_queued_row(const Statement& row) {
  auto seq = row.int64(6);
  if (!seq) return fail(std::move(seq).error());
  auto command = read_pending_row(row);
  if (!command) return fail(std::move(command).error());
  return QueuedCommand{*seq, std::move(*command)};
}

}  // namespace

// seq is not among the inserted columns, so SQLite assigns it. Queuing an id that is already there
// fails in run() and leaves the first row as it was.
Expected<Unit, model::Error> Store::insert_pending(const model::PendingCommand& command) {
  const bool preferences = command.target.kind() == model::CommandTarget::Kind::Preferences;
  // A preferences target is not asked for an id; its column gets the nil UUID instead.
  const Uuid target_id = preferences ? Uuid::nil() : command.target.id();
  // Written with +00:00 rather than Z; both read back through parse_time.
  std::optional<std::string> queued_at;
  if (command.queued_at) queued_at = command.queued_at->to_rfc3339_offset();

  auto statement = prepare(
      "INSERT INTO pending_commands (id, target_kind, target_id, change, applied_version, queued_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!statement) return fail(std::move(statement).error());
  // SQLite numbers parameters from 1, unlike the result columns above, which start at 0.
  TOVLANE_TRY(statement->bind_text(1, command.id.to_string()));
  TOVLANE_TRY(statement->bind_text(2, command.target.kind_text()));
  TOVLANE_TRY(statement->bind_text(3, target_id.to_string()));
  TOVLANE_TRY(statement->bind_text(4, model::serialize(command.change)));
  TOVLANE_TRY(statement->bind_optional_int64(5, command.applied_version));
  TOVLANE_TRY(statement->bind_optional_text(6, queued_at));
  return statement->run();
}

// Returns sent and unsent commands alike. One unreadable row fails the whole call; no partial list
// comes back.
Expected<std::vector<model::PendingCommand>, model::Error> Store::pending_commands() {
  auto statement = prepare(
      "SELECT id, target_kind, target_id, change, applied_version, queued_at "
      "FROM pending_commands ORDER BY seq");
  if (!statement) return fail(std::move(statement).error());
  return read_rows(*statement, read_pending_row);
}

Expected<std::vector<model::PendingCommand>, model::Error> Store::unsent_commands(std::size_t limit) {
  auto queue = unsent_queue(limit);
  if (!queue) return fail(std::move(queue).error());
  std::vector<model::PendingCommand> commands;
  commands.reserve(queue->size());
  for (QueuedCommand& queued : *queue) commands.push_back(std::move(queued.command));
  return commands;
}

Expected<std::vector<QueuedCommand>, model::Error> Store::unsent_queue(std::size_t limit) {
  // Every seq (the row id) lies above the smallest integer.
  return unsent_queue_after(std::numeric_limits<std::int64_t>::min(), limit);
}

// The bound is exclusive, so passing the last seq of one batch continues behind it. A command
// handed out but not yet given a version still counts as unsent; only the seq keeps the next batch
// from repeating it.
Expected<std::vector<QueuedCommand>, model::Error> Store::unsent_queue_after(std::int64_t seq, std::size_t limit) {
  auto statement = prepare(
      "SELECT id, target_kind, target_id, change, applied_version, queued_at, seq "
      "FROM pending_commands WHERE applied_version IS NULL AND seq > ?2 ORDER BY seq LIMIT ?1");
  if (!statement) return fail(std::move(statement).error());
  // Where size_t has 64 bits, a huge limit would turn negative in the cast, and SQLite takes a
  // negative LIMIT as no limit at all. The clamp keeps it positive.
  TOVLANE_TRY(statement->bind_int64(1, static_cast<std::int64_t>(
                                          std::min<std::size_t>(limit, INT64_MAX))));
  TOVLANE_TRY(statement->bind_int64(2, seq));
  return read_rows(*statement, read_queued_row);
}

namespace {

// Targets are matched as read_target reads them: an unknown kind is an item.
// Without a confirmed row the comparison is NULL and the command stays.
constexpr std::string_view kCaughtUp =
    "applied_version IS NOT NULL AND applied_version <= CASE target_kind "
    "WHEN 'preferences' THEN (SELECT version FROM confirmed_preferences WHERE id = 1) "
    "WHEN 'context' THEN (SELECT version FROM confirmed_contexts WHERE id = target_id) "
    "ELSE (SELECT version FROM confirmed_items WHERE id = target_id) END";

// Runs `statement`, whose ?1 is a command id, once for each of `ids`.
Expected<Unit, model::Error> run_for_each_id(Statement& statement, std::span<const Uuid> ids) {
  // An id that matches no row is no error, and an empty span runs nothing. A failure stops the
  // loop with the earlier ids already done, as no transaction is opened here.
  for (const Uuid& id : ids) {
    // SQLite refuses to bind on a statement that has been stepped and not reset, so the reset has
    // to come before the new id.
    statement.reset();
    TOVLANE_TRY(statement.bind_text(1, id.to_string()));
    TOVLANE_TRY(statement.run());
  }
  return Unit{};
}

}  // namespace

// A command applied at version 5 goes once its target's confirmed row is at 5 or above; one
// applied at 6 waits, and one without a version stays.
Expected<Unit, model::Error> Store::delete_confirmed_commands() {
  auto statement = prepare("DELETE FROM pending_commands WHERE " + std::string(kCaughtUp));
  if (!statement) return fail(std::move(statement).error());
  return statement->run();
}

Expected<Unit, model::Error> Store::delete_if_confirmed(const Uuid& id) {
  // Views the caller's id as a span of length one; the reference outlives the call.
  return delete_if_confirmed(std::span(&id, 1));
}

Expected<Unit, model::Error> Store::delete_if_confirmed(std::span<const Uuid> ids) {
  auto statement = prepare("DELETE FROM pending_commands WHERE id = ?1 AND " + std::string(kCaughtUp));
  if (!statement) return fail(std::move(statement).error());
  return run_for_each_id(*statement, ids);
}

Expected<Unit, model::Error> Store::delete_pending(const Uuid& id) {
  return delete_pending(std::span(&id, 1));
}

// Deletes whatever the applied version is, unlike delete_if_confirmed, so unsent commands go too.
Expected<Unit, model::Error> Store::delete_pending(std::span<const Uuid> ids) {
  auto statement = prepare("DELETE FROM pending_commands WHERE id = ?1");
  if (!statement) return fail(std::move(statement).error());
  return run_for_each_id(*statement, ids);
}

Expected<Unit, model::Error> Store::set_applied_version(const Uuid& id, std::int64_t version) {
  // No seq is given, so the row is looked up by its id.
  const AppliedVersion applied{id, version};
  return set_applied_versions(std::span(&applied, 1));
}

Expected<Unit, model::Error> Store::set_applied_versions(std::span<const AppliedVersion> versions) {
  auto by_id = prepare("UPDATE pending_commands SET applied_version = ?2 WHERE id = ?1");
  if (!by_id) return fail(std::move(by_id).error());
  // The row found by its seq (the table's own key) skips a search of the
  // id's index; the id is still compared, so a stale seq changes nothing.
  auto by_seq = prepare("UPDATE pending_commands SET applied_version = ?2 WHERE seq = ?3 AND id = ?1");
  if (!by_seq) return fail(std::move(by_seq).error());
  for (const AppliedVersion& applied : versions) {
    const std::string id = applied.id.to_string();
    if (applied.seq) {
      by_seq->reset();
      TOVLANE_TRY(by_seq->bind_text(1, id));
      TOVLANE_TRY(by_seq->bind_int64(2, applied.version));
      TOVLANE_TRY(by_seq->bind_int64(3, *applied.seq));
      TOVLANE_TRY(by_seq->run());
      // The count belongs to the last statement completed on this connection, so it must be read
      // before anything else runs. Above zero the entry is done. Zero means the seq's row is gone
      // or holds another id: with command A's id and command B's seq nothing matches here, and the
      // update below marks A by its id.
      if (sqlite3_changes64(connection_.get()) > 0) continue;
    }
    // An id that is not queued changes nothing here either, and the call still succeeds.
    by_id->reset();
    TOVLANE_TRY(by_id->bind_text(1, id));
    TOVLANE_TRY(by_id->bind_int64(2, applied.version));
    TOVLANE_TRY(by_id->run());
  }
  return Unit{};
}

}  // namespace tovlane::store
