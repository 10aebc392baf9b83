#include "core/base/json_parser.h"

#include <string>

#include "core/base/json_reader.h"
#include "core/base/utf8.h"

namespace tovlane::json {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Expected<Value, JsonError> document() {
    skip_white_space();
    Value value;
    if (!parse_value(value, 0)) return fail(std::move(error_));
    skip_white_space();
    if (pos_ != text_.size()) return fail(error_here("trailing characters"));
    return value;
  }

 private:
  Position here() const {
    return {static_cast<std::uint32_t>(line_), static_cast<std::uint32_t>(pos_ - line_start_ + 1)};
  }
  JsonError error_here(std::string what) const { return error_at(std::move(what), here()); }
  bool failed(std::string what) {
    error_ = error_here(std::move(what));
    return false;
  }
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }

  void skip_white_space() {
    while (!at_end()) {
      const char c = peek();
      if (c == '\n') {
        ++line_;
        line_start_ = pos_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++pos_;
    }
  }

  bool parse_value(Value& out, std::size_t depth) {
    if (at_end()) return failed("EOF while parsing a value");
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
          if (!parse_number(out)) return false;
          break;
        }
        return failed("expected value");
    }
    if (!out.is_array() && !out.is_object()) out.set_positions(start, start);
    else out.set_positions(start, out.end_position());
    return true;
  }

  bool parse_literal(std::string_view word) {
    for (char c : word) {
      if (at_end()) return failed("EOF while parsing a value");
      if (peek() != c) return failed("expected ident");
      ++pos_;
    }
    return true;
  }

  bool digits() {
    const std::size_t begin = pos_;
    while (!at_end() && peek() >= '0' && peek() <= '9') ++pos_;
    return pos_ > begin;
  }

  // Grammar only: the text is kept and converted by whoever reads it.
  bool parse_number(Value& out) {
    const std::size_t begin = pos_;
    if (peek() == '-') ++pos_;
    if (at_end()) return failed("EOF while parsing a value");
    if (peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return failed("invalid number");
    }
    if (!at_end() && peek() == '.') {
      ++pos_;
      if (!digits()) return failed(at_end() ? "EOF while parsing a value" : "invalid number");
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!digits()) return failed(at_end() ? "EOF while parsing a value" : "invalid number");
    }
    out = Value::number(std::string(text_.substr(begin, pos_ - begin)));
    return true;
  }

  bool read_hex4(char32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return failed("EOF while parsing a string");
      const char c = peek();
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return failed("invalid escape");
      out = out << 4 | static_cast<char32_t>(digit);
      ++pos_;
    }
    return true;
  }

  bool parse_escape(std::string& out) {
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
        --pos_;
        return failed("invalid escape");
    }
    char32_t unit;
    if (!read_hex4(unit)) return false;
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

  bool parse_string(std::string& out) {
    ++pos_;  // opening quote
    while (true) {
      if (at_end()) return failed("EOF while parsing a string");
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
        out.push_back(static_cast<char>(c));
        ++pos_;
      } else {
        const utf8::Decoded decoded = utf8::decode(text_, pos_);
        if (!decoded.valid) return failed("invalid unicode code point");
        out.append(text_.substr(pos_, decoded.length));
        pos_ += decoded.length;
      }
    }
  }

  bool parse_array(Value& out, std::size_t depth) {
    if (depth > kMaxDepth) return failed("recursion limit exceeded");
    ++pos_;  // [
    out = Value::array({});
    skip_white_space();
    if (!at_end() && peek() == ']') return close(out);
    while (true) {
      Value item;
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

  bool parse_object(Value& out, std::size_t depth) {
    if (depth > kMaxDepth) return failed("recursion limit exceeded");
    ++pos_;  // {
    out = Value::object({});
    skip_white_space();
    if (!at_end() && peek() == '}') return close(out);
    while (true) {
      if (at_end()) return failed("EOF while parsing an object");
      if (peek() != '"') return failed(peek() == '}' ? "trailing comma" : "key must be a string");
      Member member;
      member.key_position = here();
      if (!parse_string(member.key)) return false;
      skip_white_space();
      if (at_end()) return failed("EOF while parsing an object");
      if (peek() != ':') return failed("expected `:`");
      ++pos_;
      skip_white_space();
      if (!parse_value(member.value, depth)) return false;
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
  bool close(Value& out) {
    out.set_positions(out.position(), here());
    ++pos_;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  JsonError error_;
};

}  // namespace

Expected<Value, JsonError> parse(std::string_view text) { return Parser(text).document(); }

}  // namespace tovlane::json
