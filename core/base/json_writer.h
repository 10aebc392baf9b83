#pragma once
// Compact JSON text for our records: no white space, keys in the order they
// are written, absent values as null. Strings are UTF-8 as given; only the
// quotation mark, the backslash and characters below U+0020 are escaped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/timestamp.h"
#include "core/base/uuid.h"

namespace tovlane::json {

// Appends `text` as a JSON string literal, quotes included.
void append_string(std::string& out, std::string_view text);

// Builds one JSON text; commas are placed for the caller.
//   Writer w;
//   w.begin_object().key("placement").string("bottom").key("pinned").boolean(false).end_object();
//   w.take()  ->  {"placement":"bottom","pinned":false}
class Writer {
 public:
  Writer& begin_object();
  Writer& end_object();
  Writer& begin_array();
  Writer& end_array();
  Writer& key(std::string_view key);

  Writer& null();
  Writer& boolean(bool value);
  Writer& integer(std::int64_t value);
  Writer& unsigned_integer(std::uint64_t value);
  Writer& string(std::string_view text);
  Writer& uuid(const Uuid& id);              // hyphenated lower case
  Writer& timestamp(const Timestamp& time);  // RFC 3339 with Z
  Writer& date(const Date& date);            // YYYY-MM-DD
  // A value that is already compact JSON text (e.g. a nested record).
  Writer& raw(std::string_view json);

  // The value, or null when absent; `write` is called as write(*this, value).
  template <class T, class F>
  Writer& optional(const std::optional<T>& value, F write) {
    if (value) {
      write(*this, *value);
    } else {
      null();
    }
    return *this;
  }

  // Room for `bytes` of text in all, so that a long text is not copied
  // again each time it outgrows its buffer.
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();

  std::string out_;
  std::vector<bool> first_in_container_;
  bool after_key_ = false;
};

}  // namespace tovlane::json
