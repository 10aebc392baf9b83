#include "core/base/json_value.h"

#include <string>

namespace tovlane::json {

Value Value::boolean(bool value) {
  Value out;
  out.type_ = Type::Bool;
  out.bool_ = value;
  return out;
}

Value Value::number(std::string text) {
  Value out;
  out.type_ = Type::Number;
  out.text_ = std::move(text);
  return out;
}

Value Value::integer(std::int64_t value) { return number(std::to_string(value)); }

Value Value::string(std::string text) {
  Value out;
  out.type_ = Type::String;
  out.text_ = std::move(text);
  return out;
}

Value Value::array(std::vector<Value> items) {
  Value out;
  out.type_ = Type::Array;
  out.items_ = std::move(items);
  return out;
}

Value Value::object(std::vector<Member> members) {
  Value out;
  out.type_ = Type::Object;
  out.members_ = std::move(members);
  return out;
}

const Value* Value::find(std::string_view key) const {
  // The first of several equal keys wins. A Value that is no object has no members and gives null.
  // The pointer leads into members_, so changing that vector can invalidate it.
  for (const Member& member : members_) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

const char* type_description(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null:
      return "null";
    case Value::Type::Bool:
      return "boolean";
    case Value::Type::Number:
      // The spelling decides, not the amount: 15.0 and 1e3 are floating point, 15 is an integer.
      return value.number_text().find_first_of(".eE") == std::string::npos ? "integer" : "floating point";
    case Value::Type::String:
      return "string";
    case Value::Type::Array:
      return "sequence";
    case Value::Type::Object:
      return "map";
  }
  return "value";
}

}  // namespace tovlane::json
