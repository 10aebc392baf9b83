/*
 * Reads small JSON texts through a sample record and through the scalar readers, checking both the
 * values and the exact error messages. The sample's reader follows the usual path: `decode` parses
 * the text, `Fields::open` assigns values to keys, and each field then goes through its own
 * reader. Tests that build a `Value` directly skip the parser, so their messages carry no line or
 * column.
 */
#include "core/base/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace tovlane::json {
namespace {

// A small record with the shapes real records have: a required enum, a
// required bool, an optional integer.
enum class Side { Top, Bottom };
struct Sample {
  Side side = Side::Bottom;
  bool pinned = false;
  std::optional<std::uint32_t> minutes;
};

Result<Side> read_side(const Value& value) {
  // `read_enum` accepts "top" as well as `{"top":null}`, so the tests below can use either form
  // for this field.
  return read_enum<Side>(value, {{"top", Side::Top}, {"bottom", Side::Bottom}});
}

Result<Sample> read_sample(const Value& value) {
  // The array is static and its order matters: `Fields` keeps a view of it, and the array form of
  // the record matches elements to keys by position.
  static constexpr std::string_view kKeys[] = {"side", "pinned", "minutes"};
  auto fields = Fields::open(value, kKeys);
  TOVLANE_TRY(fields);
  Sample out;
  TOVLANE_TRY(fields->required("side", read_side, out.side));
  TOVLANE_TRY(fields->required("pinned", read_bool, out.pinned));
  // A field read with `optional` may be missing or null in an object, but its place in an array
  // must still be filled, because `open` is given no minimum length.
  TOVLANE_TRY(fields->optional("minutes", read_u32, out.minutes));
  return out;
}

std::string error_of(std::string_view text) {
  auto result = decode(text, read_sample);
  // The success text differs from the messages expected in the error table, so an input that is
  // wrongly accepted fails the comparison.
  return result.ok() ? "(read)" : result.error().message;
}

TEST(JsonReaderTest, ReadsObjectAndArrayForms) {
  // The keys come in another order than declared, the unknown `extra` is skipped with everything
  // nested in it, and a null `minutes` reads as absent.
  auto object = decode(R"({"extra":{"x":[1,{}]},"pinned":true,"side":"top","minutes":null})", read_sample);
  ASSERT_TRUE(object.ok()) << object.error().message;
  EXPECT_EQ(object->side, Side::Top);
  EXPECT_TRUE(object->pinned);
  EXPECT_FALSE(object->minutes);

  // The same record by position, with the enum in its tagged form.
  auto array = decode(R"([{"bottom":null},false,7])", read_sample);
  ASSERT_TRUE(array.ok()) << array.error().message;
  EXPECT_EQ(array->side, Side::Bottom);
  EXPECT_EQ(array->minutes, 7u);
}

TEST(JsonReaderTest, RecordErrors) {
  // The column shows which part is blamed. A missing field points at the closing brace (14), a
  // duplicate at the second key (29) and a wrong value at the value itself (24 for `pinned`). A
  // wrong array length points at the closing bracket. For `{"top":1}` it is the inner 1 at column
  // 16, while two keys in the enum object put the blame on the whole map at column 9. 4294967296
  // is 2^32, one more than a u32 holds.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"side":"top"})", "missing field `pinned` at line 1 column 14"},
      {R"({"side":"top","pinned":true,"pinned":false})", "duplicate field `pinned` at line 1 column 29"},
      {R"({"side":"top","pinned":null})", "invalid type: null, expected a boolean at line 1 column 24"},
      {R"({"side":"Top","pinned":true})", "unknown variant, expected `top` or `bottom` at line 1 column 9"},
      {R"({"side":{"top":1},"pinned":true})", "invalid type: integer, expected unit variant at line 1 column 16"},
      {R"({"side":{"top":null,"bottom":null},"pinned":true})",
       "invalid type: map, expected a variant name at line 1 column 9"},
      {R"({"side":1,"pinned":true})", "invalid type: integer, expected a variant name at line 1 column 9"},
      {R"(["top",true])", "invalid length 2, expected 3 elements at line 1 column 12"},
      {R"(["top",true,1,2])", "invalid length 4, expected 3 elements at line 1 column 16"},
      {R"("top")", "invalid type: string, expected a map or a sequence at line 1 column 1"},
      {R"({"side":"top","pinned":true,"minutes":15.0})",
       "invalid type: floating point, expected u32 at line 1 column 39"},
      {R"({"side":"top","pinned":true,"minutes":1e3})",
       "invalid type: floating point, expected u32 at line 1 column 39"},
      {R"({"side":"top","pinned":true,"minutes":-1})",
       "invalid value: integer out of range, expected u32 at line 1 column 39"},
      {R"({"side":"top","pinned":true,"minutes":4294967296})",
       "invalid value: integer out of range, expected u32 at line 1 column 39"},
      {R"({"side":"top","pinned":true} {})", "trailing characters at line 1 column 30"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(JsonReaderTest, UnknownKeysAreNeverQuoted) {
  // The marker is used both as an unknown key, which is skipped, and as a bad enum value, which
  // fails. The message lists the accepted names instead of the one found.
  EXPECT_EQ(error_of(R"({"secret-token":1,"side":"secret-token","pinned":true})"),
            "unknown variant, expected `top` or `bottom` at line 1 column 26");
  // An unknown key may repeat: it is skipped each time.
  EXPECT_EQ(error_of(R"({"x":1,"x":2,"side":"top","pinned":true})"), "(read)");
}

TEST(JsonReaderTest, ValuesBuiltInCodeHaveNoPositions) {
  // The empty braces leave the key's position at its default. `error_at` leaves out the line and
  // column when a position is not known.
  Value value = Value::object({{"side", Value::string("top"), {}}});
  auto result = read_sample(value);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "missing field `pinned`");
}

TEST(JsonReaderTest, IntegerRanges) {
  // The rows sit on both sides of each type's limits. -0 is accepted even by the unsigned readers,
  // 2^64 overflows the 64-bit magnitude itself, and 15.0 is refused for its spelling before any
  // range is looked at.
  struct Case {
    const char* number;
    bool i64_ok;
    bool u32_ok;
    bool u8_ok;
  } cases[] = {
      {"0", true, true, true},
      {"-0", true, true, true},
      {"255", true, true, true},
      {"256", true, true, false},
      {"4294967295", true, true, false},
      {"4294967296", true, false, false},
      {"-1", true, false, false},
      {"9223372036854775807", true, false, false},
      {"9223372036854775808", false, false, false},
      {"-9223372036854775808", true, false, false},
      {"-9223372036854775809", false, false, false},
      {"18446744073709551616", false, false, false},
      {"15.0", false, false, false},
  };
  for (const Case& c : cases) {
    const Value value = Value::number(c.number);
    EXPECT_EQ(read_i64(value).ok(), c.i64_ok) << c.number;
    EXPECT_EQ(read_u32(value).ok(), c.u32_ok) << c.number;
    EXPECT_EQ(read_u8(value).ok(), c.u8_ok) << c.number;
  }
  // The minimum is checked by value too, because its magnitude, 2^63, is one more than the largest
  // int64 and takes its own path through the conversion.
  EXPECT_EQ(read_i64(Value::number("-9223372036854775808")).value(), INT64_MIN);
  EXPECT_EQ(read_u32(Value::number("4294967295")).value(), 4294967295u);
}

TEST(JsonReaderTest, IdsTimesAndDates) {
  // Upper-case digits without hyphens are accepted, and printing gives the lower-case hyphenated
  // form.
  EXPECT_EQ(read_uuid(Value::string("5D2F0A3E8B1C4E7A9F642C3B1A0D9E85"))->to_string(),
            "5d2f0a3e-8b1c-4e7a-9f64-2c3b1a0d9e85");
  EXPECT_EQ(read_uuid(Value::string("nope")).error().message, "invalid value: string, expected a UUID");
  // The offset is applied on reading: 10:30 at +02:00 is 08:30 UTC, and the text written back is
  // in UTC.
  EXPECT_EQ(read_timestamp(Value::string("2025-03-01T10:30:00+02:00"))->to_rfc3339(), "2025-03-01T08:30:00Z");
  EXPECT_FALSE(read_timestamp(Value::string("2025-03-01")).ok());
  EXPECT_EQ(read_date(Value::string("2025-03-01"))->to_string(), "2025-03-01");
  // The digits spell a date, but a JSON number is refused before any parsing of it as a date.
  EXPECT_FALSE(read_date(Value::integer(20250301)).ok());
}

TEST(JsonReaderTest, ArraysAndOptionals) {
  // `decode` calls its reader with the value alone, so the lambda supplies the element reader that
  // `read_array` needs as well.
  auto days = decode("[1,2,3]", [](const Value& v) { return read_array(v, read_u8); });
  ASSERT_TRUE(days.ok());
  EXPECT_EQ(days->size(), 3u);
  // The error comes from the element's reader, so column 4 is where 300 starts, not where the
  // array does.
  EXPECT_EQ(decode("[1,300]", [](const Value& v) { return read_array(v, read_u8); }).error().message,
            "invalid value: integer out of range, expected u8 at line 1 column 4");
  EXPECT_EQ(decode("{}", [](const Value& v) { return read_array(v, read_u8); }).error().message,
            "invalid type: map, expected a sequence at line 1 column 1");
  auto none = decode("null", [](const Value& v) { return read_optional(v, read_string); });
  // There are two layers to check: the read succeeded, and the optional inside it is empty.
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(*none);
}

}  // namespace
}  // namespace tovlane::json
