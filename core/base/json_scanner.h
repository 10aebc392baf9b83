#pragma once
// A cursor over one JSON text, for readers that take a document apart as they
// go instead of parsing it into a tree first. The tree parser (json_parser.h)
// is built on it, so both share one grammar and one set of error texts.
//
// Values a reader does not know are passed over with `skip`, which keeps
// only a stack of the open brackets: no depth of nesting can exhaust it.
// Values a reader does want are parsed with `value` (depth-limited like
// `parse`) and handed to the typed readers of json_reader.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/expected.h"
#include "core/base/json_error.h"
#include "core/base/json_value.h"

namespace tovlane::json {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // One whole document: the value, then only white space.
  Expected<Value, JsonError> document();

  // The value at the cursor, nested at most kMaxDepth deep.
  Expected<Value, JsonError> value();
  // Steps over the value at the cursor, checking its syntax, at any depth.
  Expected<Unit, JsonError> skip();
  // Only white space may remain ("trailing characters").
  Expected<Unit, JsonError> end();

  // Opens the object at the cursor; any other value fails with
  // "invalid type: <found>, expected <expected>".
  Expected<Unit, JsonError> begin_object(std::string_view expected);
  // The next key of the open object (the cursor then stands on its value),
  // or false at its closing brace, which is consumed. `first` tells whether
  // this is the object's first member; the caller keeps it.
  Expected<bool, JsonError> next_key(bool& first, std::string& key);
  // Opens the array at the cursor; any other value fails like begin_object.
  Expected<Unit, JsonError> begin_array(std::string_view expected);
  // True when another element follows (the cursor stands on it); false at
  // the closing bracket, which is consumed.
  Expected<bool, JsonError> next_element(bool& first);
  // Consumes a null at the cursor and says so; anything else stays.
  bool take_null();

  // Where the cursor stands; after next_key returned false, where the
  // object's closing brace stood.
  Position here() const;
  Position last_close() const { return last_close_; }
  // The cursor's byte offset in the text.
  std::size_t offset() const { return pos_; }
  // Where the key last returned by next_key starts.
  Position key_position() const { return key_position_; }

 private:
  JsonError error_here(std::string what) const;
  bool failed(std::string what);
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  void skip_white_space();

  bool parse_value(Value& out, std::size_t depth);
  bool parse_literal(std::string_view word);
  bool digits();
  bool parse_number(std::string* out);
  bool read_hex4(char32_t& out);
  bool parse_escape(std::string& out);
  bool parse_string(std::string& out);
  bool parse_array(Value& out, std::size_t depth);
  bool parse_object(Value& out, std::size_t depth);
  bool close(Value& out);
  bool member_key(std::string& key);
  bool skip_scalar();
  bool skip_nested();
  Expected<Unit, JsonError> begin(char bracket, std::string_view expected);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  Position last_close_;
  Position key_position_;
  std::string scratch_;  // string contents that `skip` reads and drops
  JsonError error_;
};

}  // namespace tovlane::json
