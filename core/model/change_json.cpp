/*
 * Converts changes to JSON and back, using one description of each kind's fields for both
 * directions. On writing, std::visit picks the kind and passes its fields to a visitor that either
 * streams text or fills an object value. On reading, the tag is found first and turned into a
 * variant index, which selects a reader compiled for that one kind; that reader opens the same
 * value again with the kind's full key list and fills a blank change. Tags, key lists and readers
 * are all looked up by variant position, so their orders must agree.
 */
#include "core/model/change_json.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/model/schedule_window.h"
#include "core/model/sorted_object.h"

namespace tovlane::model {
namespace {

// --- Each kind's fields, described once ------------------------------------
// visit_fields(change, visitor) calls visitor(key, field) for every field in
// declaration order; the writers, the value builder, the reader and the key
// lists are all driven by it, so the forms cannot drift apart.

template <class C, class T>
concept Is = std::same_as<std::remove_const_t<C>, T>;

// The kinds without fields are exactly the empty structs.
template <class C, class V>
  requires std::is_empty_v<std::remove_const_t<C>>
void visit_fields(C&, V&) {}

// C is deduced as const when writing and as non-const when reading; `Is` accepts both. The order
// of the calls is also the order of the array form, and contextId must stay last because it is the
// one value an addItem array may leave out.
template <Is<AddItem> C, class V>
void visit_fields(C& c, V& v) {
  v("title", c.title);
  v("description", c.description);
  v("rank", c.rank);
  v("contextId", c.context_id);
}
template <Is<RetitleItem> C, class V>
void visit_fields(C& c, V& v) { v("title", c.title); }
template <Is<DescribeItem> C, class V>
void visit_fields(C& c, V& v) { v("description", c.description); }
template <Is<ReprioritiseItem> C, class V>
void visit_fields(C& c, V& v) { v("rank", c.rank); }
template <Is<MoveItemToContext> C, class V>
void visit_fields(C& c, V& v) {
  // Context before rank, the reverse of AddItem: the array form is [tag, contextId, rank].
  v("contextId", c.context_id);
  v("rank", c.rank);
}
template <Is<SnoozeItem> C, class V>
void visit_fields(C& c, V& v) { v("until", c.until); }
template <Is<AddNote> C, class V>
void visit_fields(C& c, V& v) {
  v("noteId", c.note_id);
  v("text", c.text);
  v("addedAt", c.added_at);
}
template <Is<AddAction> C, class V>
void visit_fields(C& c, V& v) {
  v("actionId", c.action_id);
  v("text", c.text);
  v("rank", c.rank);
}
template <Is<RenameAction> C, class V>
void visit_fields(C& c, V& v) {
  v("actionId", c.action_id);
  v("text", c.text);
}
template <Is<CompleteAction> C, class V>
void visit_fields(C& c, V& v) { v("actionId", c.action_id); }
template <Is<ReopenAction> C, class V>
void visit_fields(C& c, V& v) { v("actionId", c.action_id); }
template <Is<MoveAction> C, class V>
void visit_fields(C& c, V& v) {
  v("actionId", c.action_id);
  v("rank", c.rank);
}
template <Is<RemoveAction> C, class V>
void visit_fields(C& c, V& v) { v("actionId", c.action_id); }
template <Is<CreateContext> C, class V>
void visit_fields(C& c, V& v) {
  v("name", c.name);
  v("colour", c.colour);
}
template <Is<RenameContext> C, class V>
void visit_fields(C& c, V& v) { v("name", c.name); }
template <Is<RecolourContext> C, class V>
void visit_fields(C& c, V& v) { v("colour", c.colour); }
template <Is<ScheduleContext> C, class V>
void visit_fields(C& c, V& v) { v("schedule", c.schedule); }
template <Is<ChangeContextNudge> C, class V>
void visit_fields(C& c, V& v) { v("nudgeMinutes", c.nudge_minutes); }
template <Is<RenameDefaultContext> C, class V>
void visit_fields(C& c, V& v) { v("name", c.name); }
template <Is<RecolourDefaultContext> C, class V>
void visit_fields(C& c, V& v) { v("colour", c.colour); }
template <Is<ChangeDefaultContextNudge> C, class V>
void visit_fields(C& c, V& v) { v("nudgeMinutes", c.nudge_minutes); }
template <Is<ChangeNudgeInterval> C, class V>
void visit_fields(C& c, V& v) { v("nudgeMinutes", c.nudge_minutes); }
template <Is<ChangeNudgeSound> C, class V>
void visit_fields(C& c, V& v) { v("sound", c.sound); }
template <Is<SwitchContext> C, class V>
void visit_fields(C& c, V& v) {
  v("contextId", c.context_id);
  v("until", c.until);
}

// Heads every list in record_keys, so element 0 of an array lines up with the tag and the fields
// start at element 1.
constexpr std::string_view kTypeKey = "type";

// --- Text form ------------------------------------------------------------------

void put(json::Writer& w, const std::string& text) { w.string(text); }
void put(json::Writer& w, const Uuid& id) { w.uuid(id); }
void put(json::Writer& w, const Timestamp& time) { w.timestamp(time); }
void put(json::Writer& w, std::uint32_t minutes) { w.unsigned_integer(minutes); }
// Without this overload a bool would convert to std::uint32_t and be written as a number.
void put(json::Writer& w, bool flag) { w.boolean(flag); }
void put(json::Writer& w, const std::vector<schedule::Window>& windows) { schedule::write(w, windows); }
// Must stay below the plain overloads: for a std::string or std::uint32_t inside the optional, the
// inner call finds them only by ordinary lookup from here.
template <class T>
void put(json::Writer& w, const std::optional<T>& value) {
  if (value) {
    put(w, *value);
  } else {
    // TextWriter has already written the key, so a value has to follow even when there is none.
    w.null();
  }
}

struct TextWriter {
  json::Writer& writer;
  template <class T>
  void operator()(std::string_view key, const T& field) {
    writer.key(key);
    put(writer, field);
  }
};

// --- Value form -------------------------------------------------------------------

json::Value value_of(const std::string& text) { return json::Value::string(text); }
json::Value value_of(const Uuid& id) { return json::Value::string(id.to_string()); }
json::Value value_of(const Timestamp& time) { return json::Value::string(time.to_rfc3339()); }
json::Value value_of(std::uint32_t minutes) { return json::Value::integer(minutes); }
json::Value value_of(bool flag) { return json::Value::boolean(flag); }
// The calls follow the window's own order, but insert_sorted places each key by its bytes, so the
// object ends up as days, end, start.
json::Value value_of(const schedule::Window& window) {
  std::vector<json::Value> days;
  days.reserve(window.days.size());
  for (std::uint8_t day : window.days) days.push_back(json::Value::integer(day));
  json::Value object = sorted_object();
  insert_sorted(object, "days", json::Value::array(std::move(days)));
  insert_sorted(object, "start", json::Value::string(window.start));
  insert_sorted(object, "end", json::Value::string(window.end));
  return object;
}
// Only object keys are sorted; the windows keep the order they have in the change.
json::Value value_of(const std::vector<schedule::Window>& windows) {
  std::vector<json::Value> items;
  items.reserve(windows.size());
  for (const schedule::Window& window : windows) items.push_back(value_of(window));
  return json::Value::array(std::move(items));
}
template <class T>
json::Value value_of(const std::optional<T>& value) {
  return value ? value_of(*value) : json::Value::null();
}

// The order of the visits does not matter here: addItem visits title first, yet contextId ends up
// first in the object.
struct ValueBuilder {
  json::Value& object;
  template <class T>
  void operator()(std::string_view key, const T& field) {
    insert_sorted(object, std::string(key), value_of(field));
  }
};

// --- Reading ------------------------------------------------------------------------

template <class T>
auto reader_for() {
  // Picks the reading function from the field's type at compile time. Only the chosen branch is
  // compiled, so the branches may return different function types.
  if constexpr (std::same_as<T, std::string>) {
    return json::read_string;
  } else if constexpr (std::same_as<T, Uuid>) {
    return json::read_uuid;
  } else if constexpr (std::same_as<T, Timestamp>) {
    return json::read_timestamp;
  } else if constexpr (std::same_as<T, std::uint32_t>) {
    return json::read_u32;
  } else if constexpr (std::same_as<T, bool>) {
    return json::read_bool;
  } else {
    // A field of a type not handled above stops the build here until it is given a reader.
    static_assert(std::same_as<T, std::vector<schedule::Window>>);
    return schedule::read_windows;
  }
}

// The field's type alone decides whether its key may be missing; no separate list of optional
// fields is kept.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reads fields until the first failure, which it keeps.
struct FieldReader {
  const json::Fields& fields;
  json::Result<Unit> status = Unit{};

  template <class T>
  void operator()(std::string_view key, T& field) {
    // visit_fields still calls this for the fields after a failure. For an addItem with only a
    // title, title and description pass, rank fails, and contextId must not overwrite that error.
    if (!status.ok()) return;
    if constexpr (IsOptional<T>::value) {
      // The reader is the one for the contained type. A missing key and a null both leave the
      // optional empty.
      status = fields.optional(key, reader_for<typename T::value_type>(), field);
    } else {
      status = fields.required(key, reader_for<T>(), field);
    }
  }
};

// Uses only the key and ignores the value. The views stay valid because visit_fields passes string
// literals.
struct KeyCollector {
  std::vector<std::string_view>& keys;
  template <class T>
  void operator()(std::string_view key, const T&) {
    keys.push_back(key);
  }
};

// Per kind: `type`, then the field keys in declaration order. Built once,
// then only read (json::Fields keeps a view of them).
const std::vector<std::string_view>& record_keys(std::size_t index) {
  // Built on the first call; the language makes that initialisation thread-safe. Entry 0, for
  // example, is type, title, description, rank, contextId.
  static const std::array<std::vector<std::string_view>, kChangeKinds> table =
      []<std::size_t... I>(std::index_sequence<I...>) {
        std::array<std::vector<std::string_view>, kChangeKinds> keys;
        // `index` is an integral_constant that converts to the array position; `blank` is a
        // default-made change of that kind, needed only to select the right visit_fields.
        auto collect = [&keys](auto index, const auto& blank) {
          keys[index].push_back(kTypeKey);
          KeyCollector collector{keys[index]};
          visit_fields(blank, collector);
        };
        (collect(std::integral_constant<std::size_t, I>{}, std::variant_alternative_t<I, Change>{}), ...);
        return keys;
      }(std::make_index_sequence<kChangeKinds>{});
  return table[index];
}

// An addItem array may end after its rank: [tag, title, description, rank].
std::optional<std::size_t> min_array_length(std::size_t index) {
  // Index 0 is addItem: its list has five keys, so arrays of four or five elements pass. For other
  // kinds nullopt means that every element is needed.
  if (index == 0) return 4;
  return std::nullopt;
}

json::Result<std::size_t> read_tag(const json::Value& value) {
  if (!value.is_string()) return fail(json::invalid_type(value, "a string naming a change"));
  // The match is exact, so "AddItem" is not "addItem". The position found is the variant index
  // that selects the reader.
  for (std::size_t i = 0; i < kChangeTags.size(); ++i) {
    if (value.as_string() == kChangeTags[i]) return i;
  }
  return fail(json::detail::unknown_variant(value, kChangeTags));
}

// The value of the one `type` key (object) or the first element (array).
json::Result<const json::Value*> find_tag(const json::Value& value) {
  if (value.is_array()) {
    if (value.items().empty()) {
      return fail(json::error_at("missing field `type`", value.end_position()));
    }
    return &value.items().front();
  }
  // This first pass knows only `type`, so all other keys are skipped; a repeated title is noticed
  // later, in read_kind. The list is static because Fields keeps a view of it.
  static constexpr std::string_view kTagOnly[] = {kTypeKey};
  // Fields reports a repeated or missing `type` in the shared wording.
  auto fields = json::Fields::open(value, kTagOnly);
  TOVLANE_TRY(fields);
  const json::Value* tag = fields->find(kTypeKey);
  if (tag == nullptr) return fail(fields->missing(kTypeKey));
  return tag;
}

template <std::size_t I>
json::Result<Change> read_kind(const json::Value& value) {
  // The list includes `type`, although no field is read from it, so that the key is known in an
  // object and counted in an array.
  const std::vector<std::string_view>& keys = record_keys(I);
  auto fields = json::Fields::open(value, keys, min_array_length(I));
  TOVLANE_TRY(fields);
  // Starts from the defaults, so an optional field whose key is missing simply stays empty.
  std::variant_alternative_t<I, Change> change;
  FieldReader reader{*fields};
  visit_fields(change, reader);
  TOVLANE_TRY(reader.status);
  // Building by index ties the result to the tag that was read, not to a choice by type.
  return Change(std::in_place_index<I>, std::move(change));
}

using KindReader = json::Result<Change> (*)(const json::Value&);

constexpr auto kKindReaders = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<KindReader, kChangeKinds>{&read_kind<I>...};
}(std::make_index_sequence<kChangeKinds>{});

}  // namespace

void write(json::Writer& writer, const Change& change) {
  writer.begin_object();
  writer.key(kTypeKey).string(tag(change));
  TextWriter text{writer};
  // The visitor is a named object because visit_fields takes it by non-const reference.
  std::visit([&text](const auto& kind) { visit_fields(kind, text); }, change);
  writer.end_object();
}

std::string serialize(const Change& change) {
  json::Writer writer;
  write(writer, change);
  return writer.take();
}

// `type` is inserted first but ends where its bytes place it: last for addItem, before `until` for
// snoozeItem.
json::Value to_value(const Change& change) {
  json::Value object = sorted_object();
  insert_sorted(object, std::string(kTypeKey), json::Value::string(std::string(tag(change))));
  ValueBuilder builder{object};
  std::visit([&builder](const auto& kind) { visit_fields(kind, builder); }, change);
  return object;
}

json::Result<Change> read_change(const json::Value& value) {
  // Checked before the tag is looked for, so that a bare string or number is reported as not being
  // a change, not as lacking a `type`.
  if (!value.is_object() && !value.is_array()) {
    return fail(json::invalid_type(value, "a change (an object or an array)"));
  }
  auto tag_value = find_tag(value);
  TOVLANE_TRY(tag_value);
  auto index = read_tag(**tag_value);
  TOVLANE_TRY(index);
  // The reader gets the whole value, not the rest after the tag, since its key list counts the tag
  // too.
  return kKindReaders[*index](value);
}

// decode covers the whole text, so anything but white space after the change is an error.
json::Result<Change> deserialize_change(std::string_view text) { return json::decode(text, read_change); }

}  // namespace tovlane::model
