/*
 * Each insert function prepares a fixed INSERT, binds the record's fields to its numbered
 * parameters and runs it. The first step that fails returns its error, and because the row is
 * written only by the final run, a failed bind stores nothing.
 */
#pragma once
// Writes confirmed rows straight into the tables, as the sync client will,
// for fixtures of tests and benchmarks. Header-only so that any test
// executable or benchmark can use it without linking test support.
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/expected.h"
#include "core/model/error.h"
#include "core/model/records.h"
#include "core/model/records_json.h"
#include "core/model/schedule_window.h"
#include "core/store/store.h"

namespace tovlane::store::testing {

// A missing time stays missing, so the column gets NULL and not an empty text.
inline std::optional<std::string> confirmed_time_text(const std::optional<Timestamp>& time) {
  if (!time) return std::nullopt;
  return time->to_rfc3339();
}

inline Expected<Unit, model::Error> insert_confirmed_item(Store& store, const model::Item& item) {
  // The parameter numbers follow the column list, so ?7 is snoozed_until and ?12 is completed_at.
  // A new column needs a change in the list, in VALUES and in the binds below; SQLite treats a
  // parameter left unbound as NULL and reports no error.
  auto statement = store.prepare(
      "INSERT INTO confirmed_items (id, context_id, title, description, rank, status, "
      "snoozed_until, notes, removed, version, actions, completed_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
  TOVLANE_TRY(statement);
  // Stays empty for an item without a context, which is then stored as NULL.
  std::optional<std::string> context_id;
  if (item.context_id) context_id = item.context_id->to_string();
  TOVLANE_TRY(statement->bind_text(1, item.id.to_string()));
  TOVLANE_TRY(statement->bind_optional_text(2, context_id));
  TOVLANE_TRY(statement->bind_text(3, item.title));
  TOVLANE_TRY(statement->bind_optional_text(4, item.description));
  TOVLANE_TRY(statement->bind_text(5, item.rank));
  TOVLANE_TRY(statement->bind_text(6, model::to_string(item.status)));
  TOVLANE_TRY(statement->bind_optional_text(7, confirmed_time_text(item.snoozed_until)));
  TOVLANE_TRY(statement->bind_text(8, model::serialize(item.notes)));
  // SQLite has no boolean type, so the flag is stored as 0 or 1.
  TOVLANE_TRY(statement->bind_int64(9, item.removed ? 1 : 0));
  TOVLANE_TRY(statement->bind_int64(10, item.version));
  TOVLANE_TRY(statement->bind_text(11, model::serialize(item.actions)));
  TOVLANE_TRY(statement->bind_optional_text(12, confirmed_time_text(item.completed_at)));
  return statement->run();
}

inline Expected<Unit, model::Error> insert_confirmed_context(Store& store, const model::Context& context) {
  auto statement = store.prepare(
      "INSERT INTO confirmed_contexts (id, name, colour, schedule, nudge_minutes, removed, version) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  TOVLANE_TRY(statement);
  // A context without nudge minutes is stored as NULL, which keeps it distinct from one with 0.
  std::optional<std::int64_t> nudge;
  if (context.nudge_minutes) nudge = *context.nudge_minutes;
  TOVLANE_TRY(statement->bind_text(1, context.id.to_string()));
  TOVLANE_TRY(statement->bind_text(2, context.name));
  TOVLANE_TRY(statement->bind_text(3, context.colour));
  TOVLANE_TRY(statement->bind_text(4, schedule::serialize(context.schedule)));
  TOVLANE_TRY(statement->bind_optional_int64(5, nudge));
  TOVLANE_TRY(statement->bind_int64(6, context.removed ? 1 : 0));
  TOVLANE_TRY(statement->bind_int64(7, context.version));
  return statement->run();
}

}  // namespace tovlane::store::testing
