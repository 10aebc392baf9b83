/*
 * Turns the body of a pull answer into a PullPage, reading forward through the bytes once.
 * read_pull_page starts scan_page, which hands array elements to scan_item or scan_context and the
 * preferences object to scan_preferences, all on the same Scanner. In each of these the position
 * of a key in its kKeys table is the number its switch acts on, so table and switch have to change
 * together. A failed json::Result goes up through every level, so no partial page comes out.
 */
#include "core/sync/pull_page.h"

#include "core/base/json_object_scan.h"
#include "core/model/records_json.h"

namespace tovlane::sync {
namespace {

using json::Key;
using json::kRequired;
using json::Scanner;
using json::scan_field;
using json::scan_optional_field;

// A status must be a variant name or its one-key object form; anything else
// (null included) is no value of it at all.
json::Result<model::Status> read_status(const json::Value& value) {
  // Checked before the model's reader is called, so that null, numbers, booleans and arrays all
  // fail with "expected value" at the value's own start. A string such as "done" passes this line
  // and fails later as an unknown variant.
  if (!value.is_string() && !value.is_object()) return fail(json::error_at("expected value", value.position()));
  return model::read_status(value);
}

json::Result<PulledItem> scan_item(Scanner& s) {
  // Keys without kRequired may be missing and leave their field at its default. The order is
  // binding: "snoozedUntil" is entry 6 and is read by case 6. A key added at the end without its
  // own case would land in default and be read as changeSeq.
  static constexpr Key kKeys[] = {
      {"id", kRequired},      {"contextId"},           {"title", kRequired},   {"description"},
      {"rank", kRequired},    {"status", kRequired},   {"snoozedUntil"},       {"notes"},
      {"actions"},            {"completedAt"},         {"removed", kRequired}, {"version", kRequired},
      {"changeSeq", kRequired}};
  return json::scan_object<PulledItem>(s, kKeys, "struct PulledItem", [&](PulledItem& item, std::size_t key) {
    switch (key) {
      case 0: return scan_field(s, json::read_uuid, item.id);
      case 1: return scan_optional_field(s, json::read_uuid, item.context_id);
      case 2: return scan_field(s, json::read_string, item.title);
      case 3: return scan_optional_field(s, json::read_string, item.description);
      case 4: return scan_field(s, json::read_string, item.rank);
      case 5: return scan_field(s, read_status, item.status);
      case 6: return scan_optional_field(s, json::read_timestamp, item.snoozed_until);
      // Notes and actions may be missing, which leaves the vector empty, but scan_field accepts no
      // null here, so `"notes":null` fails the page.
      case 7: return scan_field(s, model::read_notes, item.notes);
      case 8: return scan_field(s, model::read_actions, item.actions);
      case 9: return scan_optional_field(s, json::read_timestamp, item.completed_at);
      case 10: return scan_field(s, json::read_bool, item.removed);
      case 11: return scan_field(s, json::read_i64, item.version);
      default: return scan_field(s, json::read_i64, item.change_seq);
    }
  });
}

json::Result<PulledContext> scan_context(Scanner& s) {
  static constexpr Key kKeys[] = {{"id", kRequired},      {"name", kRequired},    {"colour", kRequired},
                                  {"schedule", kRequired}, {"nudgeMinutes"},       {"removed", kRequired},
                                  {"version", kRequired},  {"changeSeq", kRequired}};
  return json::scan_object<PulledContext>(s, kKeys, "struct PulledContext", [&](PulledContext& context, std::size_t key) {
    switch (key) {
      case 0: return scan_field(s, json::read_uuid, context.id);
      case 1: return scan_field(s, json::read_string, context.name);
      case 2: return scan_field(s, json::read_string, context.colour);
      case 3: return scan_field(s, schedule::read_windows, context.schedule);
      // Zero is kept as a value of its own; null or a missing key gives nullopt.
      case 4: return scan_optional_field(s, json::read_u32, context.nudge_minutes);
      case 5: return scan_field(s, json::read_bool, context.removed);
      case 6: return scan_field(s, json::read_i64, context.version);
      default: return scan_field(s, json::read_i64, context.change_seq);
    }
  });
}

json::Result<PulledPreferences> scan_preferences(Scanner& s) {
  static constexpr Key kKeys[] = {{"defaultContextName", kRequired},
                                  {"defaultContextColour", kRequired},
                                  {"defaultContextNudgeMinutes"},
                                  {"nudgeMinutes", kRequired},
                                  {"nudgeSound", kRequired},
                                  {"contextSwitch"},
                                  {"version", kRequired},
                                  {"changeSeq", kRequired}};
  return json::scan_object<PulledPreferences>(
      s, kKeys, "struct PulledPreferences", [&](PulledPreferences& preferences, std::size_t key) {
        switch (key) {
          case 0: return scan_field(s, json::read_string, preferences.default_context_name);
          case 1: return scan_field(s, json::read_string, preferences.default_context_colour);
          case 2: return scan_optional_field(s, json::read_u32, preferences.default_context_nudge_minutes);
          case 3: return scan_field(s, json::read_u32, preferences.nudge_minutes);
          case 4: return scan_field(s, json::read_bool, preferences.nudge_sound);
          // Null or a missing key leaves no switch, yet an object whose contextId is null still
          // counts as one.
          case 5: return scan_optional_field(s, model::read_context_switch, preferences.context_switch);
          case 6: return scan_field(s, json::read_i64, preferences.version);
          default: return scan_field(s, json::read_i64, preferences.change_seq);
        }
      });
}

// Assigns a scanned array (or other scanned value) to its field.
template <class T, class F>
json::Result<Unit> scan_into(Scanner& s, F scan, T& out) {
  // Serves scanners that read from s themselves, where scan_field wants a reader of a single
  // json::Value. The field is assigned only after success; for preferences the assignment also
  // fills the optional.
  auto result = scan(s);
  TOVLANE_TRY(result);
  out = std::move(result).value();
  return Unit{};
}

json::Result<PullPage> scan_page(Scanner& s) {
  static constexpr Key kKeys[] = {
      {"items", kRequired}, {"contexts"}, {"preferences"}, {"cursor", kRequired}, {"hasMore", kRequired}};
  return json::scan_object<PullPage>(s, kKeys, "struct PullPage", [&](PullPage& page, std::size_t key) -> json::Result<Unit> {
    switch (key) {
      case 0: return scan_into(s, [](Scanner& s) { return json::scan_array(s, scan_item); }, page.items);
      case 1: return scan_into(s, [](Scanner& s) { return json::scan_array(s, scan_context); }, page.contexts);
      case 2:
        // Null counts as no preferences and has to be taken here, because scan_preferences expects
        // an object. Contexts have no such branch: they may be missing but not null.
        if (s.take_null()) {
          page.preferences.reset();
          return Unit{};
        }
        return scan_into(s, scan_preferences, page.preferences);
      case 3: return scan_field(s, json::read_i64, page.cursor);
      default: return scan_field(s, json::read_bool, page.has_more);
    }
  });
}

}  // namespace

// Whitespace may follow the page's closing brace; anything else fails as trailing characters.
json::Result<PullPage> read_pull_page(std::string_view bytes) { return json::scan_document(bytes, scan_page); }

}  // namespace tovlane::sync
