/*
 * Turns the list's records and device settings into JSON text and reads most of them back. Each
 * serialize goes through serialize_with_writer to the write overload for its type, and nested
 * records and lists use the same overloads on the same writer. The readers go the other way: they
 * open the value against a list of keys, then fill a local record field by field, checking each
 * step with TOVLANE_TRY. Key names and enum words appear on both sides and must be changed
 * together. Whole items are written here but not read.
 */
#include "core/model/records_json.h"

namespace tovlane::model {
namespace {

// The write overload is chosen by the type of the record, so a further type needs its own overload
// and a one-line serialize. Each call has a fresh writer, so no state passes from one text to the
// next.
template <class T>
std::string serialize_with_writer(const T& record) {
  json::Writer writer;
  write(writer, record);
  return writer.take();
}

// An empty list still gives an array, one without elements.
template <class T>
void write_list(json::Writer& writer, const std::vector<T>& records) {
  writer.begin_array();
  for (const T& record : records) write(writer, record);
  writer.end_array();
}

// These give single, plainly named functions to pass to the writer's optional(), where the
// overloaded name write would not say which version is meant.
void write_uuid(json::Writer& writer, const Uuid& id) { writer.uuid(id); }
void write_time(json::Writer& writer, const Timestamp& time) { writer.timestamp(time); }
void write_text(json::Writer& writer, const std::string& text) { writer.string(text); }
void write_u32(json::Writer& writer, std::uint32_t value) { writer.unsigned_integer(value); }
void write_date(json::Writer& writer, const Date& date) { writer.date(date); }
void write_context_switch(json::Writer& writer, const ContextSwitch& value) { write(writer, value); }

}  // namespace

void write(json::Writer& writer, Status status) { writer.string(to_string(status)); }

void write(json::Writer& writer, Placement placement) { writer.string(to_string(placement)); }

void write(json::Writer& writer, const Note& note) {
  writer.begin_object();
  writer.key("id").uuid(note.id);
  writer.key("text").string(note.text);
  writer.key("addedAt").timestamp(note.added_at);
  writer.end_object();
}

void write(json::Writer& writer, const Action& action) {
  writer.begin_object();
  writer.key("id").uuid(action.id);
  writer.key("text").string(action.text);
  writer.key("rank").string(action.rank);
  writer.key("done").boolean(action.done);
  writer.end_object();
}

void write(json::Writer& writer, const Item& item) {
  writer.begin_object();
  writer.key("id").uuid(item.id);
  writer.key("contextId").optional(item.context_id, write_uuid);
  writer.key("title").string(item.title);
  writer.key("description").optional(item.description, write_text);
  writer.key("rank").string(item.rank);
  // The key and its value are written in two calls here, because the value comes from a write
  // overload. Nothing may be written between them, or the value would land under the wrong key.
  // The same holds for notes and actions below.
  writer.key("status");
  write(writer, item.status);
  writer.key("snoozedUntil").optional(item.snoozed_until, write_time);
  writer.key("notes");
  write(writer, item.notes);
  writer.key("actions");
  write(writer, item.actions);
  writer.key("completedAt").optional(item.completed_at, write_time);
  writer.key("removed").boolean(item.removed);
  // Written as a signed number because an unconfirmed record carries -1.
  writer.key("version").integer(item.version);
  writer.end_object();
}

void write(json::Writer& writer, const ContextSwitch& context_switch) {
  writer.begin_object();
  writer.key("contextId").optional(context_switch.context_id, write_uuid);
  writer.key("until").optional(context_switch.until, write_time);
  writer.end_object();
}

void write(json::Writer& writer, const Preferences& preferences) {
  writer.begin_object();
  writer.key("defaultContextName").string(preferences.default_context_name);
  writer.key("defaultContextColour").string(preferences.default_context_colour);
  writer.key("defaultContextNudgeMinutes").optional(preferences.default_context_nudge_minutes, write_u32);
  writer.key("nudgeMinutes").unsigned_integer(preferences.nudge_minutes);
  writer.key("nudgeSound").boolean(preferences.nudge_sound);
  // An absent switch differs from a present one with both fields absent: the latter means the
  // default context was chosen by hand, until cleared.
  writer.key("contextSwitch").optional(preferences.context_switch, write_context_switch);
  writer.key("version").integer(preferences.version);
  writer.end_object();
}

void write(json::Writer& writer, const NewItems& new_items) {
  writer.begin_object();
  writer.key("placement");
  write(writer, new_items.placement);
  writer.key("pinned").boolean(new_items.pinned);
  writer.end_object();
}

void write(json::Writer& writer, const Usage& usage) {
  writer.begin_object();
  writer.key("share").boolean(usage.share);
  writer.key("lastDayUsed").optional(usage.last_day_used, write_date);
  writer.key("lastVersion").optional(usage.last_version, write_text);
  writer.end_object();
}

// These overloads let write for an Item treat its two lists like any other value, and let
// serialize take a list directly.
void write(json::Writer& writer, const std::vector<Note>& notes) { write_list(writer, notes); }
void write(json::Writer& writer, const std::vector<Action>& actions) { write_list(writer, actions); }
void write(json::Writer& writer, const std::vector<Item>& items) { write_list(writer, items); }

// A status or placement alone becomes a JSON string, the same form it has inside a record.
std::string serialize(Status status) { return serialize_with_writer(status); }
std::string serialize(Placement placement) { return serialize_with_writer(placement); }
std::string serialize(const Note& note) { return serialize_with_writer(note); }
std::string serialize(const Action& action) { return serialize_with_writer(action); }
std::string serialize(const Item& item) { return serialize_with_writer(item); }
std::string serialize(const ContextSwitch& value) { return serialize_with_writer(value); }
std::string serialize(const Preferences& preferences) { return serialize_with_writer(preferences); }
std::string serialize(const NewItems& new_items) { return serialize_with_writer(new_items); }
std::string serialize(const Usage& usage) { return serialize_with_writer(usage); }
std::string serialize(const std::vector<Note>& notes) { return serialize_with_writer(notes); }
std::string serialize(const std::vector<Action>& actions) { return serialize_with_writer(actions); }
std::string serialize(const std::vector<Item>& items) { return serialize_with_writer(items); }

json::Result<Status> read_status(const json::Value& value) {
  // The words must match those of to_string, which the writer uses; otherwise a written status
  // could not be read back.
  return json::read_enum<Status>(value, {{"open", Status::Open}, {"completed", Status::Completed}});
}

json::Result<Placement> read_placement(const json::Value& value) {
  return json::read_enum<Placement>(value, {{"top", Placement::Top}, {"bottom", Placement::Bottom}});
}

json::Result<Note> read_note(const json::Value& value) {
  // The keys stand in the order in which write puts them out. A new field needs its key here, a
  // step below and a line in write.
  static constexpr std::string_view kKeys[] = {"id", "text", "addedAt"};
  auto fields = json::Fields::open(value, kKeys);
  // Checked before the first use of fields->, which needs an opened object.
  TOVLANE_TRY(fields);
  Note out;
  TOVLANE_TRY(fields->required("id", json::read_uuid, out.id));
  TOVLANE_TRY(fields->required("text", json::read_string, out.text));
  TOVLANE_TRY(fields->required("addedAt", json::read_timestamp, out.added_at));
  return out;
}

json::Result<Action> read_action(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"id", "text", "rank", "done"};
  auto fields = json::Fields::open(value, kKeys);
  TOVLANE_TRY(fields);
  Action out;
  TOVLANE_TRY(fields->required("id", json::read_uuid, out.id));
  TOVLANE_TRY(fields->required("text", json::read_string, out.text));
  // The rank is taken as any string, with no check of its digits, since the rank functions accept
  // every text.
  TOVLANE_TRY(fields->required("rank", json::read_string, out.rank));
  TOVLANE_TRY(fields->required("done", json::read_bool, out.done));
  return out;
}

json::Result<std::vector<Note>> read_notes(const json::Value& value) { return json::read_array(value, read_note); }

json::Result<std::vector<Action>> read_actions(const json::Value& value) {
  // Nothing is sorted by rank here; sort_actions gives that order.
  return json::read_array(value, read_action);
}

json::Result<ContextSwitch> read_context_switch(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"contextId", "until"};
  auto fields = json::Fields::open(value, kKeys);
  TOVLANE_TRY(fields);
  // Both fields start absent, which already is a meaningful switch: the default context with no
  // end time.
  ContextSwitch out;
  TOVLANE_TRY(fields->optional("contextId", json::read_uuid, out.context_id));
  TOVLANE_TRY(fields->optional("until", json::read_timestamp, out.until));
  return out;
}

json::Result<Preferences> read_preferences(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {
      "defaultContextName", "defaultContextColour", "defaultContextNudgeMinutes", "nudgeMinutes",
      "nudgeSound",         "contextSwitch",        "version"};
  auto fields = json::Fields::open(value, kKeys);
  TOVLANE_TRY(fields);
  // The record starts with its built-in values, such as "Home" and 15, but those fields are read
  // as required, so the built-in values are not meant to fill gaps in the input. Usage below
  // treats its share field differently.
  Preferences out;
  TOVLANE_TRY(fields->required("defaultContextName", json::read_string, out.default_context_name));
  TOVLANE_TRY(fields->required("defaultContextColour", json::read_string, out.default_context_colour));
  TOVLANE_TRY(fields->optional("defaultContextNudgeMinutes", json::read_u32, out.default_context_nudge_minutes));
  TOVLANE_TRY(fields->required("nudgeMinutes", json::read_u32, out.nudge_minutes));
  TOVLANE_TRY(fields->required("nudgeSound", json::read_bool, out.nudge_sound));
  // A reader for a nested record has the same shape as the json:: readers, so it can be passed in
  // their place.
  TOVLANE_TRY(fields->optional("contextSwitch", read_context_switch, out.context_switch));
  // Read as a signed 64-bit number, so that -1 for an unconfirmed version survives a round trip.
  TOVLANE_TRY(fields->required("version", json::read_i64, out.version));
  return out;
}

json::Result<NewItems> read_new_items(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"placement", "pinned"};
  auto fields = json::Fields::open(value, kKeys);
  TOVLANE_TRY(fields);
  NewItems out;
  // Uses the reader for the enum, so the placement is limited to the words listed there.
  TOVLANE_TRY(fields->required("placement", read_placement, out.placement));
  TOVLANE_TRY(fields->required("pinned", json::read_bool, out.pinned));
  return out;
}

json::Result<Usage> read_usage(const json::Value& value) {
  static constexpr std::string_view kKeys[] = {"share", "lastDayUsed", "lastVersion"};
  // Every key has a default, so any trailing values of the array form may go.
  auto fields = json::Fields::open(value, kKeys, 0);
  TOVLANE_TRY(fields);
  // Starts with share set to true and no day or version, the values that stand for keys missing
  // from the input. An empty object therefore reads as a setting that was never stored.
  Usage out;
  TOVLANE_TRY(fields->or_default("share", json::read_bool, out.share));
  TOVLANE_TRY(fields->optional("lastDayUsed", json::read_date, out.last_day_used));
  TOVLANE_TRY(fields->optional("lastVersion", json::read_string, out.last_version));
  return out;
}

}  // namespace tovlane::model
