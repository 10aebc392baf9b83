#pragma once
// JSON object values whose keys stand in ascending order of their UTF-8
// bytes, whatever the order of insertion, and a compact writer for parsed or
// built values. The wire form of a command is built this way, so its keys
// (nested ones included) come out sorted.
#include <string>

#include "core/base/json_value.h"
#include "core/base/json_writer.h"

namespace tovlane::model {

// An empty object value.
json::Value sorted_object();

// Puts `key` into the object at its sorted place; an existing entry with the
// same key takes the new value. `object` must be an object.
void insert_sorted(json::Value& object, std::string key, json::Value value);

// Writes any value compactly: members in the order the value holds them,
// numbers as their text.
void write_value(json::Writer& writer, const json::Value& value);
std::string to_text(const json::Value& value);
// The length of write_value's text when no string needs an escape; with
// escapes the text is longer. For reserving room.
std::size_t compact_size(const json::Value& value);

}  // namespace tovlane::model
