/*
 * Appends JSON to one string as the calls come in, without building a tree. Every value and key
 * passes through before_value, which decides on the comma from after_key_ and from a stack holding
 * one flag per open container. The caller must pair begin and end calls and write a value after
 * each key.
 */
#include "core/base/json_writer.h"

#include <cstdio>

#include "core/base/json_plain_run.h"

namespace tovlane::json {
namespace {

// The escape of one byte that needs one.
void append_escape(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
      out += buffer;
    }
  }
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  // Runs of characters that need no escape are copied whole.
  std::size_t at = 0;
  for (;;) {
    // For a"b the first run ends at 1, the quote is escaped, and the second run, from 2 to 3,
    // reaches the end and stops the loop. Empty text yields just the two quotes.
    const std::size_t run_end = end_of_unescaped_run(text, at);
    out.append(text, at, run_end - at);
    if (run_end == text.size()) break;
    append_escape(out, text[run_end]);
    at = run_end + 1;
  }
  out.push_back('"');
}

void Writer::before_value() {
  // A value right behind its key takes no comma, as key() has already placed the one between
  // members.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // The stack is empty for a top-level value, which needs no comma.
  if (!first_in_container_.empty()) {
    if (!first_in_container_.back()) out_.push_back(',');
    first_in_container_.back() = false;
  }
}

Writer& Writer::begin_object() {
  // Runs before the push, so that the comma and the cleared flag belong to the enclosing
  // container.
  before_value();
  out_.push_back('{');
  first_in_container_.push_back(true);
  return *this;
}

Writer& Writer::end_object() {
  out_.push_back('}');
  first_in_container_.pop_back();
  return *this;
}

Writer& Writer::begin_array() {
  before_value();
  out_.push_back('[');
  first_in_container_.push_back(true);
  return *this;
}

Writer& Writer::end_array() {
  out_.push_back(']');
  first_in_container_.pop_back();
  return *this;
}

Writer& Writer::key(std::string_view key) {
  // Places the comma before the member; after_key_ is set only afterwards, so it applies to the
  // value that follows.
  before_value();
  append_string(out_, key);
  out_.push_back(':');
  after_key_ = true;
  return *this;
}

Writer& Writer::null() {
  before_value();
  out_ += "null";
  return *this;
}

Writer& Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
  return *this;
}

Writer& Writer::integer(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
  return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
  return *this;
}

Writer& Writer::string(std::string_view text) {
  before_value();
  append_string(out_, text);
  return *this;
}

Writer& Writer::uuid(const Uuid& id) { return string(id.to_string()); }
Writer& Writer::timestamp(const Timestamp& time) { return string(time.to_rfc3339()); }
Writer& Writer::date(const Date& date) { return string(date.to_string()); }

Writer& Writer::raw(std::string_view json) {
  // Only the comma is handled; the text goes in unchecked and unescaped.
  before_value();
  out_ += json;
  return *this;
}

}  // namespace tovlane::json
