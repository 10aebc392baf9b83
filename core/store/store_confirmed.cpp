// The list as the server last confirmed it, and the sync cursor. Written only
// by sync; read here whole for every look at the list.
#include "core/model/records_json.h"
#include "core/model/schedule_window.h"
#include "core/store/row_values.h"
#include "core/store/store.h"

namespace tovlane::store {
namespace {

// Columns in the order of the SELECT in Store::confirmed_items.
Expected<model::Item, model::Error> read_item_row(const Statement& row) {
  // The first column that cannot be read ends the function with its error, so a half-filled item
  // is never returned. Indexes count from zero in the SELECT: a column inserted in the middle
  // there shifts every later index here.
  model::Item item;
  // Text that is not a UUID gives the nil id without an error, while a blob fails the read.
  auto id = read_id(row, 0);
  if (!id) return fail(std::move(id).error());
  item.id = *id;
  // Null stays none, the default context. Text that is not a UUID becomes nil instead, so the two
  // remain distinct.
  auto context_id = read_optional_id(row, 1);
  if (!context_id) return fail(std::move(context_id).error());
  item.context_id = *context_id;
  auto title = row.text(2);
  if (!title) return fail(std::move(title).error());
  item.title = std::move(*title);
  auto description = row.optional_text(3);
  if (!description) return fail(std::move(description).error());
  item.description = std::move(*description);
  auto rank = row.text(4);
  if (!rank) return fail(std::move(rank).error());
  item.rank = std::move(*rank);
  auto status = row.text(5);
  if (!status) return fail(std::move(status).error());
  // Only the exact text counts; anything else keeps the item visible.
  item.status = *status == "completed" ? model::Status::Completed : model::Status::Open;
  // Null and unreadable text both give none, so a snooze of 'later' leaves the item not snoozed. A
  // blob still fails.
  auto snoozed_until = read_time(row, 6);
  if (!snoozed_until) return fail(std::move(snoozed_until).error());
  item.snoozed_until = *snoozed_until;
  // Bad JSON, or JSON of the wrong shape, fails as corrupt; a column of the wrong type fails as a
  // storage error.
  auto notes = read_json(row, 7, model::read_notes);
  if (!notes) return fail(std::move(notes).error());
  item.notes = std::move(*notes);
  // Zero is false and any other integer is true, so 7 reads as removed; text such as 'yes' fails.
  auto removed = read_flag(row, 8);
  if (!removed) return fail(std::move(removed).error());
  item.removed = *removed;
  auto version = row.int64(9);
  if (!version) return fail(std::move(version).error());
  item.version = *version;
  auto actions = read_json(row, 10, model::read_actions);
  if (!actions) return fail(std::move(actions).error());
  item.actions = std::move(*actions);
  auto completed_at = read_time(row, 11);
  if (!completed_at) return fail(std::move(completed_at).error());
  item.completed_at = *completed_at;
  return item;
}

// Columns in the order of the SELECT in Store::confirmed_contexts.
Expected<model::Context, model::Error> read_context_row(const Statement& row) {
  model::Context context;
  auto id = read_id(row, 0);
  if (!id) return fail(std::move(id).error());
  context.id = *id;
  auto name = row.text(1);
  if (!name) return fail(std::move(name).error());
  context.name = std::move(*name);
  auto colour = row.text(2);
  if (!colour) return fail(std::move(colour).error());
  context.colour = std::move(*colour);
  auto schedule = read_json(row, 3, schedule::read_windows);
  if (!schedule) return fail(std::move(schedule).error());
  context.schedule = std::move(*schedule);
  // Null is none. Otherwise the value must fit 32 unsigned bits: 4294967295 is read, while -1 and
  // 4294967296 fail instead of wrapping.
  auto nudge_minutes = read_optional_u32(row, 4);
  if (!nudge_minutes) return fail(std::move(nudge_minutes).error());
  context.nudge_minutes = *nudge_minutes;
  auto removed = read_flag(row, 5);
  if (!removed) return fail(std::move(removed).error());
  context.removed = *removed;
  auto version = row.int64(6);
  if (!version) return fail(std::move(version).error());
  context.version = *version;
  return context;
}

// The first column of the statement's only row, or none without a row.
Expected<std::optional<std::int64_t>, model::Error> first_integer(Statement& statement) {
  // The statement must be stepped before a column can be read, and parameters must already be
  // bound by the caller.
  auto has_row = statement.step();
  if (!has_row) return fail(std::move(has_row).error());
  if (!*has_row) return std::optional<std::int64_t>();
  auto value = statement.int64(0);
  if (!value) return fail(std::move(value).error());
  return std::optional<std::int64_t>(*value);
}

}  // namespace

Expected<std::vector<model::Item>, model::Error> Store::confirmed_items() {
  // Removed items are returned too, with their flag set, so callers that want only live ones must
  // filter. Without ORDER BY the order of rows is not fixed.
  auto statement = prepare(
      "SELECT id, context_id, title, description, rank, status, snoozed_until, notes, removed, "
      "version, actions, completed_at FROM confirmed_items");
  if (!statement) return fail(std::move(statement).error());
  // One unreadable row fails the whole list, so the caller never gets a list that is silently
  // short.
  return read_rows(*statement, read_item_row);
}

Expected<std::vector<model::Context>, model::Error> Store::confirmed_contexts() {
  // As with items, removed contexts are included and the order is not fixed.
  auto statement = prepare(
      "SELECT id, name, colour, schedule, nudge_minutes, removed, version FROM confirmed_contexts");
  if (!statement) return fail(std::move(statement).error());
  return read_rows(*statement, read_context_row);
}

Expected<model::Preferences, model::Error> Store::confirmed_preferences() {
  auto statement = prepare("SELECT preferences FROM confirmed_preferences WHERE id = 1");
  if (!statement) return fail(std::move(statement).error());
  auto has_row = statement->step();
  if (!has_row) return fail(std::move(has_row).error());
  // Before the first preferences are stored, the caller gets the defaults, whose version is -1,
  // and not an error.
  if (!*has_row) return model::Preferences::defaults();
  // The record's version is the one inside the JSON, not the column.
  return read_json(*statement, 0, model::read_preferences);
}

// Reads the version column alone and decodes nothing else, so unreadable JSON in the same row does
// not matter here. None means that the target has no confirmed row.
Expected<std::optional<std::int64_t>, model::Error> Store::confirmed_version(
    const model::CommandTarget& target) {
  using Kind = model::CommandTarget::Kind;
  switch (target.kind()) {
    case Kind::Item: {
      auto statement = prepare("SELECT version FROM confirmed_items WHERE id = ?1");
      if (!statement) return fail(std::move(statement).error());
      // The lookup compares text, so it relies on ids being stored in the form that to_string
      // writes.
      TOVLANE_TRY(statement->bind_text(1, target.id().to_string()));
      return first_integer(*statement);
    }
    case Kind::Context: {
      auto statement = prepare("SELECT version FROM confirmed_contexts WHERE id = ?1");
      if (!statement) return fail(std::move(statement).error());
      TOVLANE_TRY(statement->bind_text(1, target.id().to_string()));
      return first_integer(*statement);
    }
    case Kind::Preferences: {
      // This is the column, which may differ from the version that confirmed_preferences() takes
      // from the JSON.
      auto statement = prepare("SELECT version FROM confirmed_preferences WHERE id = 1");
      if (!statement) return fail(std::move(statement).error());
      return first_integer(*statement);
    }
  }
  // Reached only when the kind matches no case above; such a target counts as not confirmed.
  return std::optional<std::int64_t>();
}

Expected<std::optional<std::int64_t>, model::Error> Store::cursor() {
  auto statement = prepare("SELECT value FROM sync_state WHERE key = ?1");
  if (!statement) return fail(std::move(statement).error());
  // The same key as in delete_cursor(); the two must change together, or a deleted cursor would
  // still be read.
  TOVLANE_TRY(statement->bind_text(1, "cursor"));
  return first_integer(*statement);
}

// Afterwards cursor() gives none, the same answer as before a cursor was first stored. Deleting an
// absent row is no error in SQL.
Expected<Unit, model::Error> Store::delete_cursor() {
  auto statement = prepare("DELETE FROM sync_state WHERE key = ?1");
  if (!statement) return fail(std::move(statement).error());
  TOVLANE_TRY(statement->bind_text(1, "cursor"));
  return statement->run();
}

}  // namespace tovlane::store
