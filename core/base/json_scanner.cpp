/*
 * Walks one JSON text with a single cursor, either building Value trees by recursive descent or
 * stepping over values without keeping them. The private parsers return bool and leave the reason
 * for a failure in error_, which the public call then moves into its result. They all share pos_,
 * while line_ and line_start_ follow it so that here() can place an error. A streaming reader
 * opens a container with begin_object or begin_array, then alternates next_key or next_element
 * with a call that consumes the value, until it gets false.
 */
#include "core/base/json_scanner.h"

#include <vector>

#include "core/base/json_parser.h"
#include "core/base/json_plain_run.h"
#include "core/base/json_reader.h"
#include "core/base/utf8.h"

namespace tovlane::json {

// --- Whole values -------------------------------------------------------------

Expected<Value, JsonError> Scanner::document() {
  // value() stops right behind the value it read, so end() has to follow: for the text 1 2,
  // value() succeeds with 1 and end() fails at the 2.
  auto result = value();
  TOVLANE_TRY(result);
  TOVLANE_TRY(end());
  return std::move(result).value();
}

Expected<Value, JsonError> Scanner::value() {
  skip_white_space();
  Value out;
  // Depth counts the containers already open around the value, so an outermost array is checked as
  // depth 1. On failure out may be half filled, and it is dropped here.
  if (!parse_value(out, 0)) return fail(std::move(error_));
  return out;
}

Expected<Unit, JsonError> Scanner::skip() {
  skip_white_space();
  if (at_end()) return fail(error_here("EOF while parsing a value"));
  // skip_scalar looks at peek() at once, so it relies on the end check above.
  const bool ok = (peek() == '[' || peek() == '{') ? skip_nested() : skip_scalar();
  if (!ok) return fail(std::move(error_));
  return Unit{};
}

Expected<Unit, JsonError> Scanner::end() {
  skip_white_space();
  if (!at_end()) return fail(error_here("trailing characters"));
  return Unit{};
}

// --- Stepping through objects and arrays ----------------------------------------

Expected<Unit, JsonError> Scanner::begin_object(std::string_view expected) { return begin('{', expected); }
Expected<Unit, JsonError> Scanner::begin_array(std::string_view expected) { return begin('[', expected); }

Expected<Unit, JsonError> Scanner::begin(char bracket, std::string_view expected) {
  skip_white_space();
  if (at_end()) return fail(error_here("EOF while parsing a value"));
  if (peek() == bracket) {
    ++pos_;
    return Unit{};
  }
  // Describe what stands here without reading a nested value's contents.
  const Position start = here();
  // A nested value is described by an empty one of its type, while a scalar is parsed in full, so
  // its own syntax error is reported ahead of the type mismatch.
  Value found;
  if (peek() == '{') {
    found = Value::object({});
  } else if (peek() == '[') {
    found = Value::array({});
  } else if (!parse_value(found, 0)) {
    return fail(std::move(error_));
  }
  found.set_positions(start, start);
  return fail(invalid_type(found, expected));
}

Expected<bool, JsonError> Scanner::next_key(bool& first, std::string& key) {
  skip_white_space();
  // The flag is cleared before any return, so the caller sets it to true once per container and
  // keeps a separate one for each nested container.
  const bool was_first = first;
  first = false;
  if (!at_end() && peek() == '}') {
    last_close_ = here();
    ++pos_;
    return false;
  }
  if (!was_first) {
    if (at_end()) return fail(error_here("EOF while parsing an object"));
    if (peek() != ',') return fail(error_here("expected `,` or `}`"));
    ++pos_;
    skip_white_space();
  }
  // Recorded now because member_key moves the cursor on to the value.
  key_position_ = here();
  if (!member_key(key)) return fail(std::move(error_));
  return true;
}

Expected<bool, JsonError> Scanner::next_element(bool& first) {
  skip_white_space();
  const bool was_first = first;
  first = false;
  // For a first element at the end of the text the answer is still true: after a lone [ it is the
  // call that reads the element which reports the EOF.
  if (!was_first && at_end()) return fail(error_here("EOF while parsing a list"));
  if (!at_end() && peek() == ']') {
    ++pos_;
    return false;
  }
  if (!was_first) {
    if (peek() != ',') return fail(error_here("expected `,` or `]`"));
    ++pos_;
    skip_white_space();
    if (!at_end() && peek() == ']') return fail(error_here("trailing comma"));
  }
  return true;
}

bool Scanner::take_null() {
  skip_white_space();
  // Near the end of the text substr gives a shorter view, which cannot match. White space passed
  // above stays consumed even when the answer is false.
  if (text_.substr(pos_, 4) != "null") return false;
  pos_ += 4;
  return true;
}

// --- Skipping -----------------------------------------------------------------

bool Scanner::skip_scalar() {
  switch (peek()) {
    case '"':
      // parse_string appends, so the buffer is emptied first; being a member, it can be reused by
      // later skips.
      scratch_.clear();
      return parse_string(scratch_);
    case 't': return parse_literal("true");
    case 'f': return parse_literal("false");
    case 'n': return parse_literal("null");
    default:
      if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number(nullptr);
      return failed("expected value");
  }
}

// Arrays and objects at any depth: the only memory is one byte per open
// bracket, and the input (at most a bounded body) bounds that.
bool Scanner::skip_nested() {
  // For [[],{"a":1}] the stack grows to [[, drops to [ at the empty array, grows to [{ for the
  // object, and is empty after the last bracket, which ends the loop.
  std::vector<char> open;
  std::string key;
  while (true) {
    // A value is expected here.
    skip_white_space();
    if (at_end()) return failed("EOF while parsing a value");
    const char c = peek();
    // An empty container is already a finished value with the cursor behind it, so the scalar step
    // must be left out for it.
    bool closed_at_once = false;
    if (c == '[' || c == '{') {
      ++pos_;
      open.push_back(c);
      skip_white_space();
      if (!at_end() && peek() == (c == '[' ? ']' : '}')) {
        ++pos_;
        open.pop_back();
        closed_at_once = true;
      } else if (c == '{') {
        // The first key is read here and later ones after their comma below, so the top of the
        // outer loop sees values only.
        if (!member_key(key)) return false;
        continue;
      } else {
        continue;
      }
    }
    if (!closed_at_once && !skip_scalar()) return false;
    // After a value: close brackets until another value is due.
    while (true) {
      // Tested before white space is skipped, so the cursor ends directly behind the outermost
      // closing bracket.
      if (open.empty()) return true;
      skip_white_space();
      const bool in_array = open.back() == '[';
      if (at_end()) return failed(in_array ? "EOF while parsing a list" : "EOF while parsing an object");
      if (peek() == (in_array ? ']' : '}')) {
        ++pos_;
        open.pop_back();
        continue;
      }
      if (peek() != ',') return failed(in_array ? "expected `,` or `]`" : "expected `,` or `}`");
      ++pos_;
      skip_white_space();
      if (in_array) {
        if (!at_end() && peek() == ']') return failed("trailing comma");
      } else if (!member_key(key)) {
        return false;
      }
      break;
    }
  }
}

// A member's key and its colon; the cursor then stands on the value.
bool Scanner::member_key(std::string& key) {
  // Expects white space to be skipped already. Callers handle an empty object themselves, so a }
  // met here can only follow a comma.
  if (at_end()) return failed("EOF while parsing an object");
  if (peek() != '"') return failed(peek() == '}' ? "trailing comma" : "key must be a string");
  key.clear();
  if (!parse_string(key)) return false;
  skip_white_space();
  if (at_end()) return failed("EOF while parsing an object");
  if (peek() != ':') return failed("expected `:`");
  ++pos_;
  skip_white_space();
  return true;
}

// --- The grammar ----------------------------------------------------------------

Position Scanner::here() const {
  return {static_cast<std::uint32_t>(line_), static_cast<std::uint32_t>(pos_ - line_start_ + 1)};
}

JsonError Scanner::error_here(std::string what) const { return error_at(std::move(what), here()); }

// Returns false so that a parser can fail in one statement. The position is the cursor's at this
// moment, so callers leave pos_ where the error should point.
bool Scanner::failed(std::string what) {
  error_ = error_here(std::move(what));
  return false;
}

void Scanner::skip_white_space() {
  while (!at_end()) {
    const char c = peek();
    // Lines need counting only here, because parse_string refuses raw line breaks and no other
    // token can contain one.
    if (c == '\n') {
      ++line_;
      line_start_ = pos_ + 1;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      return;
    }
    ++pos_;
  }
}

bool Scanner::parse_value(Value& out, std::size_t depth) {
  if (at_end()) return failed("EOF while parsing a value");
  // Taken before the parsers below move the cursor; it becomes the value's start.
  const Position start = here();
  switch (peek()) {
    case '{':
      if (!parse_object(out, depth + 1)) return false;
      break;
    case '[':
      if (!parse_array(out, depth + 1)) return false;
      break;
    case '"': {
      std::string text;
      if (!parse_string(text)) return false;
      out = Value::string(std::move(text));
      break;
    }
    case 't':
      if (!parse_literal("true")) return false;
      out = Value::boolean(true);
      break;
    case 'f':
      if (!parse_literal("false")) return false;
      out = Value::boolean(false);
      break;
    case 'n':
      if (!parse_literal("null")) return false;
      out = Value::null();
      break;
    default:
      if (peek() == '-' || (peek() >= '0' && peek() <= '9')) {
        std::string text;
        if (!parse_number(&text)) return false;
        out = Value::number(std::move(text));
        break;
      }
      return failed("expected value");
  }
  // A scalar starts and ends at the same recorded place. For a container, close() has stored the
  // end already, and only the start is filled in here.
  if (!out.is_array() && !out.is_object()) out.set_positions(start, start);
  else out.set_positions(start, out.end_position());
  return true;
}

bool Scanner::parse_literal(std::string_view word) {
  for (char c : word) {
    if (at_end()) return failed("EOF while parsing a value");
    // The cursor stays on the first wrong letter, so trux fails at the x. Letters after a complete
    // word are left for whoever reads next.
    if (peek() != c) return failed("expected ident");
    ++pos_;
  }
  return true;
}

bool Scanner::digits() {
  const std::size_t begin = pos_;
  while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
  // False means no digit was found. No error is set, so the caller picks the message.
  return pos_ > begin;
}

// Grammar only: the text is kept (when `out` is given) and converted by
// whoever reads it.
bool Scanner::parse_number(std::string* out) {
  const std::size_t begin = pos_;
  if (peek() == '-') ++pos_;
  if (at_end()) return failed("EOF while parsing a value");
  // A leading zero stands alone: 01 is read as 0, and the 1 is left for the next step to refuse.
  if (peek() == '0') {
    ++pos_;
  } else if (!digits()) {
    return failed("invalid number");
  }
  if (!at_end() && peek() == '.') {
    ++pos_;
    // At least one digit must follow the point, so 1. at the end of the text is an EOF error and
    // 1.x is an invalid number.
    if (!digits()) return failed(at_end() ? "EOF while parsing a value" : "invalid number");
  }
  if (!at_end() && (peek() == 'e' || peek() == 'E')) {
    ++pos_;
    if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
    if (!digits()) return failed(at_end() ? "EOF while parsing a value" : "invalid number");
  }
  if (out != nullptr) out->assign(text_.substr(begin, pos_ - begin));
  return true;
}

bool Scanner::read_hex4(char32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (at_end()) return failed("EOF while parsing a string");
    const char c = peek();
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return failed("invalid escape");
    // Each digit moves the earlier ones up four bits: 00e9 goes through 0, 0, 0xe and ends as
    // 0xe9.
    out = out << 4 | static_cast<char32_t>(digit);
    ++pos_;
  }
  return true;
}

bool Scanner::parse_escape(std::string& out) {
  if (at_end()) return failed("EOF while parsing a string");
  const char c = peek();
  ++pos_;
  switch (c) {
    case '"': out.push_back('"'); return true;
    case '\\': out.push_back('\\'); return true;
    case '/': out.push_back('/'); return true;
    case 'b': out.push_back('\b'); return true;
    case 'f': out.push_back('\f'); return true;
    case 'n': out.push_back('\n'); return true;
    case 'r': out.push_back('\r'); return true;
    case 't': out.push_back('\t'); return true;
    case 'u': break;
    default:
      // Steps back so that the error points at the unknown letter and not behind it.
      --pos_;
      return failed("invalid escape");
  }
  char32_t unit;
  if (!read_hex4(unit)) return false;
  // Tested first, since a trailing surrogate is valid only as the second half of the pair read
  // below.
  if (unit >= 0xDC00 && unit <= 0xDFFF) return failed("lone trailing surrogate in hex escape");
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    // A leading surrogate must be followed by an escaped trailing one.
    if (text_.substr(pos_, 2) != "\\u") {
      return failed(at_end() ? "EOF while parsing a string" : "lone leading surrogate in hex escape");
    }
    pos_ += 2;
    char32_t trail;
    if (!read_hex4(trail)) return false;
    if (trail < 0xDC00 || trail > 0xDFFF) return failed("lone leading surrogate in hex escape");
    unit = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
  }
  utf8::append(out, unit);
  return true;
}

bool Scanner::parse_string(std::string& out) {
  // The caller has seen the quote. Text is appended to out, which is not cleared here and keeps a
  // partial text on failure.
  ++pos_;  // opening quote
  while (true) {
    if (at_end()) return failed("EOF while parsing a string");
    // Where char is signed, bytes from 0x80 up would be negative and be taken for control
    // characters, hence the unsigned type.
    const unsigned char c = static_cast<unsigned char>(peek());
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c == '\\') {
      ++pos_;
      if (!parse_escape(out)) return false;
    } else if (c < 0x20) {
      return failed("control character (\\u0000-\\u001F) found while parsing a string");
    } else if (c < 0x80) {
      // A run of plain ASCII is copied whole: long texts (ranks above all)
      // would otherwise grow the string a byte at a time.
      const std::size_t from = pos_;
      pos_ = end_of_plain_ascii_run(text_, pos_);
      out.append(text_.substr(from, pos_ - from));
    } else {
      const utf8::Decoded decoded = utf8::decode(text_, pos_);
      // The cursor has not moved, so the error points at the first byte of the bad sequence.
      if (!decoded.valid) return failed("invalid unicode code point");
      out.append(text_.substr(pos_, decoded.length));
      pos_ += decoded.length;
    }
  }
}

bool Scanner::parse_array(Value& out, std::size_t depth) {
  // Checked before any element is read, which bounds the recursion between parse_value and the
  // container parsers.
  if (depth > kMaxDepth) return failed("recursion limit exceeded");
  ++pos_;  // [
  out = Value::array({});
  skip_white_space();
  if (!at_end() && peek() == ']') return close(out);
  while (true) {
    Value item;
    // The depth is passed unchanged because parse_value adds one itself when the item is a
    // container.
    if (!parse_value(item, depth)) return false;
    out.mutable_items().push_back(std::move(item));
    skip_white_space();
    if (at_end()) return failed("EOF while parsing a list");
    if (peek() == ']') return close(out);
    if (peek() != ',') return failed("expected `,` or `]`");
    ++pos_;
    skip_white_space();
    if (!at_end() && peek() == ']') return failed("trailing comma");
  }
}

bool Scanner::parse_object(Value& out, std::size_t depth) {
  if (depth > kMaxDepth) return failed("recursion limit exceeded");
  ++pos_;  // {
  out = Value::object({});
  skip_white_space();
  if (!at_end() && peek() == '}') return close(out);
  while (true) {
    if (at_end()) return failed("EOF while parsing an object");
    if (peek() != '"') return failed(peek() == '}' ? "trailing comma" : "key must be a string");
    Member member;
    // Must be taken before parse_string moves past the key.
    member.key_position = here();
    if (!parse_string(member.key)) return false;
    skip_white_space();
    if (at_end()) return failed("EOF while parsing an object");
    if (peek() != ':') return failed("expected `:`");
    ++pos_;
    skip_white_space();
    if (!parse_value(member.value, depth)) return false;
    // Members are appended without comparing keys, which is how duplicates and source order
    // survive.
    out.mutable_members().push_back(std::move(member));
    skip_white_space();
    if (at_end()) return failed("EOF while parsing an object");
    if (peek() == '}') return close(out);
    if (peek() != ',') return failed("expected `,` or `}`");
    ++pos_;
    skip_white_space();
  }
}

// Records the closing bracket's position and steps over it.
bool Scanner::close(Value& out) {
  // The start is not known here and is passed through as it is; parse_value sets it once the
  // container is complete.
  out.set_positions(out.position(), here());
  ++pos_;
  return true;
}

}  // namespace tovlane::json
