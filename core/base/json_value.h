#pragma once
// A parsed JSON document as our readers need it: object members keep their
// order and their duplicates (so a reader can refuse a repeated key), numbers
// keep their source text (so integers are range-checked exactly), and every
// value remembers where it started in the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovlane::json {

// 1-based line and column (in bytes) of a value in its text; line 0 when the
// value was built in code rather than parsed, and so has no place to report.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  bool known() const { return line != 0; }
  bool operator==(const Position&) const = default;
};

struct Member;

class Value {
 public:
  enum class Type { Null, Bool, Number, String, Array, Object };

  // null. The special members are defined below Member, which they need.
  Value();
  ~Value();
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;

  // Builders for values made in code (tests, page arguments); no positions.
  static Value null();
  static Value boolean(bool value);
  // `text` must be a JSON number (e.g. "15", "-1", "15.0", "1e3").
  static Value number(std::string text);
  static Value integer(std::int64_t value);
  static Value string(std::string text);
  static Value array(std::vector<Value> items);
  static Value object(std::vector<Member> members);

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::Null; }
  bool is_bool() const { return type_ == Type::Bool; }
  bool is_number() const { return type_ == Type::Number; }
  bool is_string() const { return type_ == Type::String; }
  bool is_array() const { return type_ == Type::Array; }
  bool is_object() const { return type_ == Type::Object; }

  // Valid only for the matching type.
  bool as_bool() const { return bool_; }
  const std::string& number_text() const { return text_; }
  const std::string& as_string() const { return text_; }
  const std::vector<Value>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }

  // The first member with this key, or null when there is none.
  const Value* find(std::string_view key) const;

  // Where the value starts, and for arrays and objects where it ends (its
  // closing bracket), in the parsed text.
  Position position() const { return position_; }
  Position end_position() const { return end_position_; }
  void set_positions(Position start, Position end) {
    position_ = start;
    end_position_ = end;
  }

  // Mutable access for the parser.
  std::vector<Value>& mutable_items() { return items_; }
  std::vector<Member>& mutable_members() { return members_; }

 private:
  Type type_ = Type::Null;
  bool bool_ = false;
  std::string text_;  // string contents or number text
  std::vector<Value> items_;
  std::vector<Member> members_;
  Position position_;
  Position end_position_;
};

struct Member {
  std::string key;
  Value value;
  Position key_position;  // where the key's string starts
};

inline Value::Value() = default;
inline Value::~Value() = default;
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value Value::null() { return Value(); }

// The type's name as error messages say it: "null", "boolean", "string",
// "sequence", "map", and for numbers "integer" or "floating point".
const char* type_description(const Value& value);

}  // namespace tovlane::json
