/*
 * Copies stored contexts and preferences into view records and writes those records as JSON. Each
 * serialize wraps the matching write with a writer of its own, and the snapshot's write calls the
 * smaller ones for its parts, so an item or context has the same text alone and inside a snapshot.
 * Keys come out in the order of the calls.
 */
#include "core/model/views.h"

#include <cassert>

#include "core/model/records_json.h"

namespace tovlane::model {
namespace {

// The element type picks the write overload, so a type needs its own write before it can be listed
// here.
template <class T>
void write_list(json::Writer& writer, const std::vector<T>& values) {
  writer.begin_array();
  for (const T& value : values) write(writer, value);
  writer.end_array();
}

void write_minutes(json::Writer& writer, std::uint32_t minutes) { writer.unsigned_integer(minutes); }

}  // namespace

ContextView ContextView::of(const Context& context) {
  // The values are matched to fields by position. Name and colour are both strings, so swapping
  // them, here or in the struct, would still compile.
  return ContextView{context.id, context.name, context.colour, context.schedule,
                     context.nudge_minutes};
}

ContextView ContextView::of_default(const Preferences& preferences) {
  // The missing id is what marks this entry as the default context; it is written as null.
  return ContextView{std::nullopt, preferences.default_context_name,
                     preferences.default_context_colour, {},
                     preferences.default_context_nudge_minutes};
}

void write(json::Writer& writer, const ShownItem& shown) {
  // The item's own writer fixes its keys; `pinned` is added inside the same
  // object, so the page reads one flat record with exactly the item's keys.
  std::string object = serialize(shown.item);
  assert(!object.empty() && object.back() == '}');
  // The closing brace is removed and put back after the new key: {"version":-1} would become
  // {"version":-1,"pinned":true}. The leading comma relies on the item having written at least one
  // key.
  object.pop_back();
  object += shown.pinned ? ",\"pinned\":true}" : ",\"pinned\":false}";
  // The text is already JSON, so it goes in raw; writing it as a string would quote and escape it.
  writer.raw(object);
}

void write(json::Writer& writer, const ContextView& view) {
  writer.begin_object();
  writer.key("id").optional(view.id, [](json::Writer& w, const Uuid& id) { w.uuid(id); });
  writer.key("name").string(view.name);
  writer.key("colour").string(view.colour);
  writer.key("schedule");
  schedule::write(writer, view.schedule);
  writer.key("nudgeMinutes").optional(view.nudge_minutes, write_minutes);
  writer.end_object();
}

void write(json::Writer& writer, const Snapshot& snapshot) {
  writer.begin_object();
  writer.key("items");
  write_list(writer, snapshot.items);
  // Snoozed entries are plain items and carry no `pinned` key, unlike those under `items`.
  writer.key("snoozed");
  write(writer, snapshot.snoozed);
  writer.key("completedCount").unsigned_integer(snapshot.completed_count);
  writer.key("contexts");
  write_list(writer, snapshot.contexts);
  writer.key("activeContextId")
      .optional(snapshot.active_context_id, [](json::Writer& w, const Uuid& id) { w.uuid(id); });
  writer.key("switchedByHand").boolean(snapshot.switched_by_hand);
  writer.key("defaultNudgeMinutes").unsigned_integer(snapshot.default_nudge_minutes);
  writer.key("nudgeSound").boolean(snapshot.nudge_sound);
  writer.key("newItems");
  write(writer, snapshot.new_items);
  writer.end_object();
}

std::string serialize(const ShownItem& shown) {
  json::Writer writer;
  write(writer, shown);
  return writer.take();
}

std::string serialize(const ContextView& view) {
  json::Writer writer;
  write(writer, view);
  return writer.take();
}

std::string serialize(const Snapshot& snapshot) {
  json::Writer writer;
  write(writer, snapshot);
  return writer.take();
}

}  // namespace tovlane::model
