/*
 * Checks the writer's exact output text, first for comma placement and then for escaping, where
 * the result is also parsed back.
 */
#include "core/base/json_writer.h"

#include <gtest/gtest.h>

#include "core/base/json_parser.h"

namespace tovlane::json {
namespace {

// Covers empty containers, a value following a closed one and an absent optional, the places where
// a comma could be lost or doubled.
TEST(JsonWriterTest, CompactWithCommasPlaced) {
  Writer writer;
  writer.begin_object()
      .key("a").integer(-1)
      .key("b").begin_array().boolean(true).null().unsigned_integer(4294967295u).begin_object().end_object()
      .end_array()
      .key("c").begin_array().end_array()
      .key("d").optional(std::optional<int>(), [](Writer& w, int v) { w.integer(v); })
      .end_object();
  EXPECT_EQ(writer.take(), R"({"a":-1,"b":[true,null,4294967295,{}],"c":[],"d":null})");
}

TEST(JsonWriterTest, EscapesOnlyQuoteBackslashAndControlCharacters) {
  std::string out;
  // The slash, byte 0x7f and the multi-byte characters must come through unescaped.
  append_string(out, std::string("q\"b\\s/\x01\x1f\t\n\r\b\f\x7f") + "é€😀");
  EXPECT_EQ(out, "\"q\\\"b\\\\s/\\u0001\\u001f\\t\\n\\r\\b\\f\x7f" "é€😀\"");
  // And it reads back as the same text.
  auto value = parse(out);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value->as_string(), std::string("q\"b\\s/\x01\x1f\t\n\r\b\f\x7f") + "é€😀");
}

}  // namespace
}  // namespace tovlane::json
