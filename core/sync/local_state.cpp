#include "core/sync/local_state.h"

#include <optional>
#include <unordered_map>
#include <utility>

#include "core/model/ordering.h"
#include "core/model/records_json.h"
#include "core/model/schedule_window.h"

namespace tovlane::sync {
namespace {

using Done = Expected<Unit, model::Error>;

// Pulled limits, the same as those of local edits.
constexpr std::size_t kTitleLimit = 200;
constexpr std::size_t kDescriptionLimit = 20000;
constexpr std::size_t kNoteLimit = 2000;
constexpr std::size_t kActionLimit = 200;
constexpr std::size_t kContextNameLimit = 40;

// Times in the confirmed rows carry a numeric offset.
std::optional<std::string> time_text(const std::optional<Timestamp>& time) {
  if (!time) return std::nullopt;
  return time->to_rfc3339_offset();
}

std::optional<std::string> id_text(const std::optional<Uuid>& id) {
  if (!id) return std::nullopt;
  return id->to_string();
}

Done write_item(store::Store& store, const PulledItem& item) {
  auto statement = store.prepare(
      "INSERT INTO confirmed_items (id, context_id, title, description, rank, status, "
      "snoozed_until, notes, removed, version, actions, completed_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) "
      "ON CONFLICT (id) DO UPDATE SET context_id = excluded.context_id, "
      "title = excluded.title, description = excluded.description, rank = excluded.rank, "
      "status = excluded.status, snoozed_until = excluded.snoozed_until, "
      "notes = excluded.notes, removed = excluded.removed, version = excluded.version, "
      "actions = excluded.actions, completed_at = excluded.completed_at "
      "WHERE confirmed_items.version < excluded.version "
      "OR (confirmed_items.version = excluded.version "
      "AND confirmed_items.completed_at IS NULL AND excluded.completed_at IS NOT NULL)");
  if (!statement) return fail(std::move(statement).error());
  std::optional<std::string> description;
  if (item.description) description = clamp(*item.description, kDescriptionLimit);
  std::vector<model::Note> notes = item.notes;
  for (model::Note& note : notes) note.text = clamp(note.text, kNoteLimit);
  std::vector<model::Action> actions = item.actions;
  for (model::Action& action : actions) action.text = clamp(action.text, kActionLimit);
  model::sort_actions(actions);
  const bool completed = item.status == model::Status::Completed;
  TOVLANE_TRY(statement->bind_text(1, item.id.to_string()));
  TOVLANE_TRY(statement->bind_optional_text(2, id_text(item.context_id)));
  TOVLANE_TRY(statement->bind_text(3, clamp(item.title, kTitleLimit)));
  TOVLANE_TRY(statement->bind_optional_text(4, description));
  TOVLANE_TRY(statement->bind_text(5, item.rank));
  TOVLANE_TRY(statement->bind_text(6, model::to_string(item.status)));
  TOVLANE_TRY(statement->bind_optional_text(7, time_text(item.snoozed_until)));
  TOVLANE_TRY(statement->bind_text(8, model::serialize(notes)));
  TOVLANE_TRY(statement->bind_int64(9, item.removed ? 1 : 0));
  TOVLANE_TRY(statement->bind_int64(10, item.version));
  TOVLANE_TRY(statement->bind_text(11, model::serialize(actions)));
  // An open item has no completion time, whatever the server sent.
  TOVLANE_TRY(statement->bind_optional_text(
      12, completed ? time_text(item.completed_at) : std::nullopt));
  return statement->run();
}

Done write_context(store::Store& store, const PulledContext& context) {
  auto statement = store.prepare(
      "INSERT INTO confirmed_contexts (id, name, colour, schedule, nudge_minutes, removed, version) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
      "ON CONFLICT (id) DO UPDATE SET name = excluded.name, colour = excluded.colour, "
      "schedule = excluded.schedule, nudge_minutes = excluded.nudge_minutes, "
      "removed = excluded.removed, version = excluded.version "
      "WHERE confirmed_contexts.version < excluded.version");
  if (!statement) return fail(std::move(statement).error());
  std::optional<std::int64_t> nudge;
  if (context.nudge_minutes) nudge = *context.nudge_minutes;
  TOVLANE_TRY(statement->bind_text(1, context.id.to_string()));
  TOVLANE_TRY(statement->bind_text(2, clamp(context.name, kContextNameLimit)));
  TOVLANE_TRY(statement->bind_text(3, context.colour));
  TOVLANE_TRY(statement->bind_text(4, schedule::serialize(context.schedule)));
  TOVLANE_TRY(statement->bind_optional_int64(5, nudge));
  TOVLANE_TRY(statement->bind_int64(6, context.removed ? 1 : 0));
  TOVLANE_TRY(statement->bind_int64(7, context.version));
  return statement->run();
}

Done write_preferences(store::Store& store, const PulledPreferences& pulled) {
  model::Preferences preferences;
  preferences.default_context_name = clamp(pulled.default_context_name, kContextNameLimit);
  preferences.default_context_colour = pulled.default_context_colour;
  preferences.default_context_nudge_minutes = pulled.default_context_nudge_minutes;
  preferences.nudge_minutes = pulled.nudge_minutes;
  preferences.nudge_sound = pulled.nudge_sound;
  preferences.context_switch = pulled.context_switch;
  preferences.version = pulled.version;
  auto statement = store.prepare(
      "INSERT INTO confirmed_preferences (id, preferences, version) VALUES (1, ?1, ?2) "
      "ON CONFLICT (id) DO UPDATE SET preferences = excluded.preferences, "
      "version = excluded.version WHERE confirmed_preferences.version < excluded.version");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, model::serialize(preferences)));
  TOVLANE_TRY(statement->bind_int64(2, pulled.version));
  return statement->run();
}

// What the batch tells of a command: its target and its seq.
struct Sent {
  const model::CommandTarget* target;
  std::optional<std::int64_t> seq;
};

std::unordered_map<Uuid, Sent> sent_by_id(const PushBatch& batch) {
  std::unordered_map<Uuid, Sent> sent;
  sent.reserve(batch.commands.size());
  for (std::size_t i = 0; i < batch.commands.size(); ++i) {
    const std::optional<std::int64_t> seq =
        i < batch.seqs.size() ? std::optional(batch.seqs[i]) : std::nullopt;
    sent.emplace(batch.commands[i].id, Sent{&batch.commands[i].target, seq});
  }
  return sent;
}

// The applied commands that may have been caught up: those whose target's
// confirmed row has reached their (last) version, and every one whose
// target the batch does not tell. A nil target id is what the store reads
// for a stored id that is no UUID, which only the database can compare.
Expected<std::vector<Uuid>, model::Error> maybe_caught_up(store::Store& store,
                                                          const std::unordered_map<Uuid, Sent>& sent,
                                                          std::span<const store::AppliedVersion> applied) {
  std::unordered_map<Uuid, std::int64_t> last_version;
  for (const store::AppliedVersion& version : applied) last_version[version.id] = version.version;
  std::vector<Uuid> candidates;
  for (const auto& [id, version] : last_version) {
    const auto command = sent.find(id);
    const bool told = command != sent.end() &&
                      (command->second.target->kind() == model::CommandTarget::Kind::Preferences ||
                       command->second.target->id() != Uuid::nil());
    if (told) {
      auto confirmed = store.confirmed_version(*command->second.target);
      if (!confirmed) return fail(std::move(confirmed).error());
      if (!*confirmed || **confirmed < version) continue;
    }
    candidates.push_back(id);
  }
  return candidates;
}

Done raise_cursor(store::Store& store, std::int64_t cursor) {
  auto statement = store.prepare(
      "INSERT INTO sync_state (key, value) VALUES (?1, ?2) "
      "ON CONFLICT (key) DO UPDATE SET value = MAX(value, excluded.value)");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, "cursor"));
  TOVLANE_TRY(statement->bind_int64(2, cursor));
  return statement->run();
}

}  // namespace

Expected<std::vector<model::WireCommand>, model::Error> commands_to_push(Tovlane& list,
                                                                        std::size_t limit) {
  auto batch = push_batch(list, limit);
  if (!batch) return fail(std::move(batch).error());
  return std::move(batch->commands);
}

namespace {

PushBatch batch_of(std::vector<store::QueuedCommand> unsent) {
  PushBatch batch;
  batch.commands.reserve(unsent.size());
  batch.seqs.reserve(unsent.size());
  for (store::QueuedCommand& queued : unsent) {
    batch.commands.push_back(model::WireCommand::from(std::move(queued.command)));
    batch.seqs.push_back(queued.seq);
  }
  return batch;
}

}  // namespace

Expected<PushBatch, model::Error> push_batch(Tovlane& list, std::size_t limit) {
  // Selected in SQL: reading the whole queue for each batch of a long queue
  // would make a push quadratic in its length.
  auto unsent = list.store().unsent_queue(limit);
  if (!unsent) return fail(std::move(unsent).error());
  return batch_of(std::move(*unsent));
}

Expected<FollowingBatch, model::Error> following_batch(Tovlane& list, const PushBatch& before, std::size_t limit) {
  auto unsent = before.seqs.empty() ? list.store().unsent_queue(limit)
                                    : list.store().unsent_queue_after(before.seqs.back(), limit);
  if (!unsent) return fail(std::move(unsent).error());
  auto generation = list.store().write_generation();
  if (!generation) return fail(std::move(generation).error());
  return FollowingBatch{batch_of(std::move(*unsent)), *generation};
}

Expected<Unit, model::Error> apply_push_results(Tovlane& list,
                                                const std::vector<PushResult>& results) {
  return apply_push_results(list, {}, results);
}

Expected<Unit, model::Error> apply_push_results(Tovlane& list, const PushBatch& sent,
                                                const std::vector<PushResult>& results) {
  const std::unordered_map<Uuid, Sent> by_id = sent_by_id(sent);
  std::vector<store::AppliedVersion> applied;
  std::vector<Uuid> dropped;
  for (const PushResult& result : results) {
    const bool usable = result.outcome == Outcome::Applied && result.version &&
                        *result.version >= 0;
    if (usable) {
      const auto command = by_id.find(result.command_id);
      applied.push_back({result.command_id, *result.version,
                         command == by_id.end() ? std::nullopt : command->second.seq});
    } else {
      dropped.push_back(result.command_id);
    }
  }
  // Not waiting for the disk at each batch's commit: answers lost to a
  // power cut leave their commands unsent, and the server answers a command
  // pushed again under its id as it did the first time.
  return list.store().in_unsynced_transaction([&](store::Store& store) -> Done {
    // An id answered twice ends as it would one answer at a time: gone
    // when any answer dropped it, else at its last version.
    TOVLANE_TRY(store.set_applied_versions(applied));
    TOVLANE_TRY(store.delete_pending(dropped));
    // No confirmed row changes here, so only the commands just marked can
    // have been caught up with: every earlier one was checked when its own
    // version or its target's row last changed. Looking them up by id keeps
    // each batch of a long queue from reading the whole queue; the
    // confirmed rows rule out most of them more cheaply still.
    auto candidates = maybe_caught_up(store, by_id, applied);
    if (!candidates) return fail(std::move(candidates).error());
    return store.delete_if_confirmed(*candidates);
  });
}

Expected<Unit, model::Error> apply_pull(Tovlane& list, const PullPage& page) {
  return list.store().in_transaction([&](store::Store& store) -> Done {
    for (const PulledItem& item : page.items) TOVLANE_TRY(write_item(store, item));
    for (const PulledContext& context : page.contexts) TOVLANE_TRY(write_context(store, context));
    if (page.preferences) TOVLANE_TRY(write_preferences(store, *page.preferences));
    TOVLANE_TRY(raise_cursor(store, page.cursor));
    // A page without records moved no confirmed version, so it caught up no
    // command (each was checked when its applied version or its target's row
    // last changed); the drop reads the whole queue, which for a long queue
    // costs more than the rest of the push.
    if (page.items.empty() && page.contexts.empty() && !page.preferences) return Unit{};
    return drop_confirmed_commands(store);
  });
}

Expected<std::int64_t, model::Error> cursor(Tovlane& list) {
  auto stored = list.store().cursor();
  if (!stored) return fail(std::move(stored).error());
  return stored->value_or(0);
}

Expected<Unit, model::Error> drop_confirmed_commands(store::Store& store) {
  // One statement: a version query per applied command, for each batch and
  // page, would make a long queue's sync quadratic.
  return store.delete_confirmed_commands();
}

}  // namespace tovlane::sync
