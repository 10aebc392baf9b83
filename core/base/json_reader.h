#pragma once
// Decoding parsed JSON into records. Every record reader of the core is built
// from these pieces, so they all share one set of rules and error texts:
//   - a record is an object (unknown keys skipped, a known key twice fails,
//     a missing required key fails) or an array of its values in order;
//   - null is absent for an optional field and an error for any other;
//   - integers are exact: no fraction, no exponent, within the field's range.
// Messages follow the familiar "missing field `x` at line L column C" style;
// they name our own keys but never quote the input. Values built in code
// (no positions) give the same messages without " at line L column C".
//
// A reader is any callable `Result<T>(const Value&)`, e.g.:
//
//   Result<NewItems> read_new_items(const json::Value& value) {
//     static constexpr std::string_view kKeys[] = {"placement", "pinned"};
//     auto fields = json::Fields::open(value, kKeys);
//     TOVLANE_TRY(fields);
//     NewItems out;
//     TOVLANE_TRY(fields->required("placement", read_placement, out.placement));
//     TOVLANE_TRY(fields->required("pinned", json::read_bool, out.pinned));
//     return out;
//   }
//   ... json::decode(text, read_new_items)
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/expected.h"
#include "core/base/json_error.h"
#include "core/base/json_parser.h"
#include "core/base/json_value.h"
#include "core/base/timestamp.h"
#include "core/base/uuid.h"

namespace tovlane::json {

template <class T>
using Result = Expected<T, JsonError>;

// --- Errors --------------------------------------------------------------

// `what` followed by " at line L column C" when the position is known.
JsonError error_at(std::string what, Position position);
// "invalid type: <found>, expected <expected>" at the value.
JsonError invalid_type(const Value& found, std::string_view expected);
// "invalid value: <what>, expected <expected>" at the value.
JsonError invalid_value(const Value& found, std::string_view what, std::string_view expected);

// --- Typed values ----------------------------------------------------------

Result<std::string> read_string(const Value& value);
Result<bool> read_bool(const Value& value);
Result<std::int64_t> read_i64(const Value& value);
Result<std::uint32_t> read_u32(const Value& value);
Result<std::uint8_t> read_u8(const Value& value);
// Any JSON number, integer or not, as the nearest double; a number too large
// for a double fails.
Result<double> read_f64(const Value& value);
Result<Uuid> read_uuid(const Value& value);            // any Uuid::parse form
Result<Timestamp> read_timestamp(const Value& value);  // RFC 3339, any offset
Result<Date> read_date(const Value& value);            // YYYY-MM-DD

// An enum given by its exact name, or as a one-key object {"name":null}.
template <class E>
struct Variant {
  std::string_view name;
  E value;
};
template <class E>
Result<E> read_enum(const Value& value, std::initializer_list<Variant<E>> variants);

// The value type T of a reader returning Result<T>.
template <class F>
using ReadType = std::remove_cvref_t<decltype(std::declval<std::invoke_result_t<F, const Value&>>().value())>;

// null reads as absent, anything else through `read`.
template <class F>
Result<std::optional<ReadType<F>>> read_optional(const Value& value, F read);

// An array, each element through `read`.
template <class F>
Result<std::vector<ReadType<F>>> read_array(const Value& value, F read);

// --- Records -----------------------------------------------------------------

// The fields of one record, given as an object or as an array of its values in
// declaration order. `keys` (declaration order) must outlive the Fields.
class Fields {
 public:
  // An array must hold exactly keys.size() values, or between
  // min_array_length and keys.size() when trailing fields have defaults.
  static Result<Fields> open(const Value& value, std::span<const std::string_view> keys,
                             std::optional<std::size_t> min_array_length = std::nullopt);

  // As `open`, for records that have no array form: anything but an object
  // fails as "expected a map".
  static Result<Fields> open_object(const Value& value, std::span<const std::string_view> keys);

  // Missing fails ("missing field `key`"); null fails like any wrong type.
  template <class F, class T>
  Result<Unit> required(std::string_view key, F read, T& out) const;

  // Missing or null reads as absent.
  template <class F, class T>
  Result<Unit> optional(std::string_view key, F read, std::optional<T>& out) const;

  // Missing keeps `out` (its default); null fails.
  template <class F, class T>
  Result<Unit> or_default(std::string_view key, F read, T& out) const;

  // The field's value, or null when it is missing; for custom rules.
  const Value* find(std::string_view key) const;
  // The error for a missing key, at the record's end.
  JsonError missing(std::string_view key) const;

 private:
  Fields(const Value& record, std::span<const std::string_view> keys, std::vector<const Value*> slots)
      : record_(&record), keys_(keys), slots_(std::move(slots)) {}

  const Value* record_;
  std::span<const std::string_view> keys_;
  std::vector<const Value*> slots_;  // per key, null when missing
};

// --- Whole documents ------------------------------------------------------------

// Parses the text (only white space may follow the value) and reads it.
template <class F>
Result<ReadType<F>> decode(std::string_view text, F read);

// ===================== implementation of the templates ======================

namespace detail {
JsonError unknown_variant(const Value& value, std::span<const std::string_view> names);
JsonError not_a_variant(const Value& value);
}  // namespace detail

template <class E>
Result<E> read_enum(const Value& value, std::initializer_list<Variant<E>> variants) {
  const Value* name_value = &value;
  if (value.is_object()) {
    // The tagged form of a unit variant: {"top":null}.
    if (value.members().size() != 1 || !value.members()[0].value.is_null()) {
      return fail(detail::not_a_variant(value));
    }
    for (const Variant<E>& v : variants) {
      if (value.members()[0].key == v.name) return v.value;
    }
  } else if (name_value->is_string()) {
    for (const Variant<E>& v : variants) {
      if (name_value->as_string() == v.name) return v.value;
    }
  } else {
    return fail(detail::not_a_variant(value));
  }
  std::vector<std::string_view> names;
  for (const Variant<E>& v : variants) names.push_back(v.name);
  return fail(detail::unknown_variant(value, names));
}

template <class F>
Result<std::optional<ReadType<F>>> read_optional(const Value& value, F read) {
  if (value.is_null()) return std::optional<ReadType<F>>();
  auto result = read(value);
  TOVLANE_TRY(result);
  return std::optional<ReadType<F>>(std::move(result).value());
}

template <class F>
Result<std::vector<ReadType<F>>> read_array(const Value& value, F read) {
  if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
  std::vector<ReadType<F>> out;
  out.reserve(value.items().size());
  for (const Value& item : value.items()) {
    auto result = read(item);
    TOVLANE_TRY(result);
    out.push_back(std::move(result).value());
  }
  return out;
}

template <class F, class T>
Result<Unit> Fields::required(std::string_view key, F read, T& out) const {
  const Value* value = find(key);
  if (value == nullptr) return fail(missing(key));
  auto result = read(*value);
  TOVLANE_TRY(result);
  out = std::move(result).value();
  return Unit{};
}

template <class F, class T>
Result<Unit> Fields::optional(std::string_view key, F read, std::optional<T>& out) const {
  const Value* value = find(key);
  if (value == nullptr || value->is_null()) {
    out.reset();
    return Unit{};
  }
  auto result = read(*value);
  TOVLANE_TRY(result);
  out = std::move(result).value();
  return Unit{};
}

template <class F, class T>
Result<Unit> Fields::or_default(std::string_view key, F read, T& out) const {
  const Value* value = find(key);
  if (value == nullptr) return Unit{};
  auto result = read(*value);
  TOVLANE_TRY(result);
  out = std::move(result).value();
  return Unit{};
}

template <class F>
Result<ReadType<F>> decode(std::string_view text, F read) {
  auto value = parse(text);
  TOVLANE_TRY(value);
  return read(*value);
}

}  // namespace tovlane::json
