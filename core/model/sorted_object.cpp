/*
 * Builds JSON objects with ordered keys and turns any JSON value into compact text. Order is made
 * at insertion and nowhere else: the writer and the size count walk members as they are stored.
 * compact_size follows the same cases as write_value and has to change along with it.
 */
#include "core/model/sorted_object.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tovlane::model {

json::Value sorted_object() { return json::Value::object({}); }

void insert_sorted(json::Value& object, std::string key, json::Value value) {
  // The binary search relies on members that are already sorted. In an object filled some other
  // way it could miss an existing key and add a duplicate.
  std::vector<json::Member>& members = object.mutable_members();
  // std::string compares like memcmp, i.e. by unsigned bytes: UTF-8 byte order.
  auto at = std::lower_bound(members.begin(), members.end(), key,
                             [](const json::Member& member, const std::string& k) { return member.key < k; });
  // `at` is the first member whose key is not less than `key`, or the end, which must be ruled out
  // before it is read. Inserting "b" between "a" and "c" stops at "c" and goes in before it.
  if (at != members.end() && at->key == key) {
    at->value = std::move(value);
    return;
  }
  members.insert(at, json::Member{std::move(key), std::move(value), {}});
}

void write_value(json::Writer& writer, const json::Value& value) {
  switch (value.type()) {
    case json::Value::Type::Null:
      writer.null();
      return;
    case json::Value::Type::Bool:
      writer.boolean(value.as_bool());
      return;
    case json::Value::Type::Number:
      // The stored digits are copied out unconverted, so no precision is lost on the way.
      writer.raw(value.number_text());
      return;
    case json::Value::Type::String:
      writer.string(value.as_string());
      return;
    case json::Value::Type::Array:
      writer.begin_array();
      for (const json::Value& item : value.items()) write_value(writer, item);
      writer.end_array();
      return;
    case json::Value::Type::Object:
      writer.begin_object();
      for (const json::Member& member : value.members()) {
        writer.key(member.key);
        write_value(writer, member.value);
      }
      writer.end_object();
      return;
  }
}

std::size_t compact_size(const json::Value& value) {
  switch (value.type()) {
    case json::Value::Type::Null: return 4;
    case json::Value::Type::Bool: return value.as_bool() ? 4 : 5;
    case json::Value::Type::Number: return value.number_text().size();
    case json::Value::Type::String: return value.as_string().size() + 2;
    case json::Value::Type::Array: {
      // Two brackets plus a comma between items: [1,2] gives 2 + 1 + 1 + 1 = 5. The empty case is
      // split off because 0 - 1 would wrap around in an unsigned size.
      std::size_t size = 2 + (value.items().empty() ? 0 : value.items().size() - 1);
      for (const json::Value& item : value.items()) size += compact_size(item);
      return size;
    }
    case json::Value::Type::Object: {
      std::size_t size = 2 + (value.members().empty() ? 0 : value.members().size() - 1);
      // The 3 stands for the key's two quotes and its colon, so {"a":1} counts 2 + 1 + 3 + 1 = 7.
      for (const json::Member& member : value.members()) size += member.key.size() + 3 + compact_size(member.value);
      return size;
    }
  }
  return 0;
}

std::string to_text(const json::Value& value) {
  json::Writer writer;
  write_value(writer, value);
  return writer.take();
}

}  // namespace tovlane::model
