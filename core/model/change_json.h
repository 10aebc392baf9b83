#pragma once
// The JSON forms of a change.
//
// Text form (the store keeps it): one compact object, `type` first with the
// tag, then every field in declaration order, absent values as null:
//   {"type":"addItem","title":"Pay rent","description":null,"rank":"U","contextId":null}
// Value form (the wire form is built from it): an object value with the same
// keys and values, ordered by their UTF-8 bytes, nested windows included:
//   {"contextId":null,"description":null,"rank":"U","title":"Pay rent","type":"addItem"}
// Writing cannot fail for any change.
//
// Reading accepts the object form with `type` anywhere among its keys (other
// keys skipped) or the array form [tag, field values in declaration order...]
// (an addItem array may stop after its rank). Errors name the fault and where
// it was noticed; an unknown tag's error lists every tag in variant order.
#include <string>
#include <string_view>

#include "core/base/json_reader.h"
#include "core/base/json_value.h"
#include "core/base/json_writer.h"
#include "core/model/change.h"

namespace tovlane::model {

// Text form.
void write(json::Writer& writer, const Change& change);
std::string serialize(const Change& change);

// Value form.
json::Value to_value(const Change& change);

// Reads a parsed value; `deserialize_change` reads one whole JSON text.
json::Result<Change> read_change(const json::Value& value);
json::Result<Change> deserialize_change(std::string_view text);

}  // namespace tovlane::model
