/*
 * Turns parsed JSON values into C++ scalars and records, or into an error that says what was
 * expected and where. For a record, `Fields::open` sorts object members or array elements into one
 * slot per key, and the templates in the header then look the slots up with `find` and pass them
 * to readers such as `read_bool`. A value of the wrong JSON kind gives "invalid type", while one
 * of the right kind with unusable content gives "invalid value". A `Fields` holds pointers into
 * the record and a view of the key list, so both must outlive it.
 */
#include "core/base/json_reader.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tovlane::json {
namespace {

// Goes by spelling, not by value: 15.0 and 1e3 are whole numbers but do not count as integers.
bool is_integer_text(const std::string& text) { return text.find_first_of(".eE") == std::string::npos; }

// The integer of a JSON integer text, when it fits in T.
template <class T>
std::optional<T> integer_in_range(const std::string& text) {
  // The digits themselves are not checked, so the text must already follow JSON's number grammar
  // and have passed `is_integer_text`.
  const bool negative = !text.empty() && text[0] == '-';
  std::uint64_t magnitude = 0;
  for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    // The magnitude is built without its sign in 64 bits, whatever T is. For 18446744073709551616,
    // which is 2^64, the last addition overflows and the number is refused instead of wrapping to
    // 0.
    if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
        __builtin_add_overflow(magnitude, static_cast<unsigned>(text[i] - '0'), &magnitude)) {
      return std::nullopt;
    }
  }
  if (negative) {
    // -0 is accepted as 0 even for unsigned types, so this test must come before the branch that
    // refuses negatives for them.
    if (magnitude == 0) return T(0);
    if constexpr (std::numeric_limits<T>::is_signed) {
      // |min| is max + 1.
      const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + 1;
      if (magnitude > limit) return std::nullopt;
      // Negating the magnitude directly would fail for the minimum, since 2^63 does not fit in an
      // int64. Taking one off first gives 2^63 - 1, which fits; negating that and subtracting 1
      // gives -2^63. The magnitude is not 0 here, so `magnitude - 1` cannot wrap.
      return static_cast<T>(-static_cast<T>(magnitude - 1) - 1);
    } else {
      return std::nullopt;
    }
  }
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
  return static_cast<T>(magnitude);
}

template <class T>
Result<T> read_integer(const Value& value, std::string_view expected) {
  // A number with a fraction or exponent is a type error, like a string would be; an integer that
  // does not fit is a value error further down.
  if (!value.is_number() || !is_integer_text(value.number_text())) {
    return fail(invalid_type(value, expected));
  }
  const std::optional<T> result = integer_in_range<T>(value.number_text());
  if (!result) return fail(invalid_value(value, "integer out of range", expected));
  return *result;
}

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string describe_names(std::span<const std::string_view> names) {
  std::string out;
  if (names.size() > 2) out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Two names are joined by "or" without a prefix; three or more get commas after "one of".
    if (i > 0) out += names.size() == 2 ? " or " : ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

}  // namespace

JsonError error_at(std::string what, Position position) {
  if (position.known()) {
    what += " at line " + std::to_string(position.line) + " column " + std::to_string(position.column);
  }
  return JsonError{std::move(what)};
}

JsonError invalid_type(const Value& found, std::string_view expected) {
  return error_at(std::string("invalid type: ") + type_description(found) + ", expected " + std::string(expected),
                  found.position());
}

// `what` is wording supplied by the caller. Passing the value's own text here would put input into
// the message.
JsonError invalid_value(const Value& found, std::string_view what, std::string_view expected) {
  return error_at("invalid value: " + std::string(what) + ", expected " + std::string(expected), found.position());
}

Result<std::string> read_string(const Value& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  return value.as_string();
}

Result<bool> read_bool(const Value& value) {
  if (!value.is_bool()) return fail(invalid_type(value, "a boolean"));
  return value.as_bool();
}

Result<std::int64_t> read_i64(const Value& value) { return read_integer<std::int64_t>(value, "i64"); }
Result<std::uint32_t> read_u32(const Value& value) { return read_integer<std::uint32_t>(value, "u32"); }
Result<std::uint8_t> read_u8(const Value& value) { return read_integer<std::uint8_t>(value, "u8"); }

Result<double> read_f64(const Value& value) {
  if (!value.is_number()) return fail(invalid_type(value, "f64"));
  // The parser has checked the number's grammar; strtod reads all of it.
  const double parsed = std::strtod(value.number_text().c_str(), nullptr);
  // strtod returns infinity on overflow, as for 1e400, and that is refused. A number too small for
  // a double, such as 1e-400, comes out as zero or close to it and is accepted.
  if (std::isinf(parsed)) return fail(invalid_value(value, "number out of range", "f64"));
  return parsed;
}

Result<Uuid> read_uuid(const Value& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a UUID string"));
  std::optional<Uuid> id = Uuid::parse(value.as_string());
  // The word "string" stands in for the content, so a malformed id is not repeated in the message.
  if (!id) return fail(invalid_value(value, "string", "a UUID"));
  return *id;
}

Result<Timestamp> read_timestamp(const Value& value) {
  if (!value.is_string()) return fail(invalid_type(value, "an RFC 3339 date and time"));
  std::optional<Timestamp> time = Timestamp::parse_rfc3339(value.as_string());
  if (!time) return fail(invalid_value(value, "string", "an RFC 3339 date and time"));
  return *time;
}

Result<Date> read_date(const Value& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a date (YYYY-MM-DD)"));
  std::optional<Date> date = Date::parse(value.as_string());
  if (!date) return fail(invalid_value(value, "string", "a date (YYYY-MM-DD)"));
  return *date;
}

namespace detail {

JsonError unknown_variant(const Value& value, std::span<const std::string_view> names) {
  return error_at("unknown variant, expected " + describe_names(names), value.position());
}

JsonError not_a_variant(const Value& value) {
  // For a one-key object the blame goes to the inner value: `{"top":1}` reports the integer 1 and
  // its position, not the map. `read_enum` comes here with such an object just when that value is
  // not null.
  if (value.is_object() && value.members().size() == 1) {
    return invalid_type(value.members()[0].value, "unit variant");
  }
  return invalid_type(value, "a variant name");
}

}  // namespace detail

Result<Fields> Fields::open_object(const Value& value, std::span<const std::string_view> keys) {
  // Refusing everything but objects first keeps the array branch of `open` out of reach.
  if (!value.is_object()) return fail(invalid_type(value, "a map"));
  return open(value, keys);
}

Result<Fields> Fields::open(const Value& value, std::span<const std::string_view> keys,
                            std::optional<std::size_t> min_array_length) {
  // Slot i belongs to keys[i], and a slot left null means the field is missing.
  std::vector<const Value*> slots(keys.size(), nullptr);
  if (value.is_object()) {
    for (const Member& member : value.members()) {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (member.key != keys[i]) continue;
        // A JSON null still fills its slot with a pointer, so `{"a":null,"a":1}` counts as a
        // duplicate. Unknown keys match no slot and may repeat.
        if (slots[i] != nullptr) {
          return fail(error_at("duplicate field `" + std::string(keys[i]) + "`", member.key_position));
        }
        slots[i] = &member.value;
        break;
      }
    }
    return Fields(value, keys, std::move(slots));
  }
  if (value.is_array()) {
    const std::size_t count = value.items().size();
    // With 3 keys and a minimum of 2, arrays of 2 or 3 elements pass and others fail with
    // "expected 2 to 3 elements".
    const std::size_t minimum = min_array_length.value_or(keys.size());
    if (count < minimum || count > keys.size()) {
      std::string expected = minimum == keys.size()
                                 ? std::to_string(keys.size())
                                 : std::to_string(minimum) + " to " + std::to_string(keys.size());
      return fail(error_at("invalid length " + std::to_string(count) + ", expected " + expected + " elements",
                           value.end_position()));
    }
    // Elements go to keys by position. Slots past `count` stay null, so omitted trailing fields
    // look the same as keys missing from an object.
    for (std::size_t i = 0; i < count; ++i) slots[i] = &value.items()[i];
    return Fields(value, keys, std::move(slots));
  }
  return fail(invalid_type(value, "a map or a sequence"));
}

const Value* Fields::find(std::string_view key) const {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // A field given as JSON null yields a non-null pointer to a null value. A null pointer means
    // the field was missing or the key is not in the list.
    if (keys_[i] == key) return slots_[i];
  }
  return nullptr;
}

JsonError Fields::missing(std::string_view key) const {
  return error_at("missing field `" + std::string(key) + "`", record_->end_position());
}

}  // namespace tovlane::json
