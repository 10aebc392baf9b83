/*
 * Pins down which texts the record scanner accepts, and the exact message and column of many
 * rejections. outcome folds a result into one string, name/size or the error message, so good and
 * bad texts share one table. scan_pair is the reader throughout, run alone or as the element
 * reader of scan_array.
 */
#include "core/base/json_object_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace tovlane::json {
namespace {

// A small record: {"name": required text, "size": optional integer}.
struct Pair {
  std::string name;
  std::optional<std::int64_t> size;
};

Result<Pair> scan_pair(Scanner& s) {
  // The callback's indexes follow this order, and so does the report of a missing key: {} lacks
  // both name and tag, and the message mentions name.
  static constexpr Key kKeys[] = {{"name", kRequired}, {"size"}, {"tag", kRequired}};
  return scan_object<Pair>(s, kKeys, "struct Pair", [&](Pair& out, std::size_t key) {
    if (key == 0) return scan_field(s, read_string, out.name);
    if (key == 1) return scan_optional_field(s, read_i64, out.size);
    // Key 2, tag, must be present but its value is not kept. It still has to be consumed, or the
    // next call would start on it.
    return s.skip();
  });
}

std::string outcome(std::string_view text) {
  auto pair = scan_document(text, scan_pair);
  if (!pair.ok()) return pair.error().message;
  // An absent size and a null one both print as -.
  return pair->name + "/" + (pair->size ? std::to_string(*pair->size) : "-");
}

std::string nested(char open, char close, std::size_t depth) {
  return std::string(depth, open) + std::string(depth, close);
}

// Columns count from 1: in the duplicate case the text up to the second comma fills columns 1 to
// 20, so the repeated key starts at 21.
TEST(JsonObjectScan, ReadsRecordsByTheSharedRules) {
  // 1000 levels is well past kMaxDepth, 128, so these texts pass only because the value is skipped
  // without building a tree.
  const std::string deep_array = nested('[', ']', 1000);
  std::string deep_object;
  for (int i = 0; i < 1000; ++i) deep_object += "{\"k\":";
  deep_object += "1" + std::string(1000, '}');
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {R"({"name":"a","size":3,"tag":0})", "a/3"},
      {R"( {"tag":1, "size":null, "name":"b"} )", "b/-"},
      {R"({"n\u0061me":"escaped key","tag":0})", "escaped key/-"},
      {R"({"Name":"case counts","tag":0})", "missing field `name` at line 1 column 30"},
      {R"({"other":{"x":[1,{"y":"z"}]},"name":"a","tag":0})", "a/-"},
      {R"({"deep":)" + deep_array + R"(,"name":"a","tag":0})", "a/-"},
      {R"({"deep":)" + deep_object + R"(,"name":"a","tag":0})", "a/-"},
      {R"({})", "missing field `name` at line 1 column 2"},
      {R"({"size":1})", "missing field `name` at line 1 column 10"},
      {R"({"name":"a","tag":0,"name":"a"})", "duplicate field `name` at line 1 column 21"},
      {R"({"name":null,"tag":0})", "invalid type: null, expected a string at line 1 column 9"},
      {R"({"name":"a","size":1.5,"tag":0})", "invalid type: floating point, expected i64 at line 1 column 20"},
      {R"([])", "invalid type: sequence, expected struct Pair at line 1 column 1"},
      {R"("text")", "invalid type: string, expected struct Pair at line 1 column 1"},
      {R"({"name":"a","tag":0} x)", "trailing characters at line 1 column 22"},
      {R"({"name":"a","tag":0,})", "trailing comma at line 1 column 21"},
      {R"({"name":"a" "tag":0})", "expected `,` or `}` at line 1 column 13"},
      {R"({"name":"a","tag":0)", "EOF while parsing an object at line 1 column 20"},
      {"", "EOF while parsing a value at line 1 column 1"},
      // Syntax faults inside a skipped value still fail.
      {R"({"x":[1,],"name":"a","tag":0})", "trailing comma at line 1 column 9"},
      {R"({"x":{"a" 1},"name":"a","tag":0})", "expected `:` at line 1 column 11"},
      {R"({"x":[1 2],"name":"a","tag":0})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":"\q","name":"a","tag":0})", "invalid escape at line 1 column 8"},
      {R"({"x":[)", "EOF while parsing a value at line 1 column 7"},
      {R"({"x":[1)", "EOF while parsing a list at line 1 column 8"},
      {"{\"x\":\"\xff\"}", "invalid unicode code point at line 1 column 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(outcome(c.text), c.expected);
  }
}

// The tree case fails at column 137: its value opens at column 9, and bracket 129 is the first
// beyond the limit of 128.
TEST(JsonObjectScan, SkipsAnyDepthWithoutRecursionButTreesStayBounded) {
  // 8 MiB of "[" under an unknown key: a clean failure, not a crash.
  const std::string brackets(8 * 1024 * 1024, '[');
  // The prefix fills columns 1 to 5 and the N brackets the next N, so the end of input is at
  // column N + 6.
  EXPECT_EQ(outcome("{\"x\":" + brackets),
            "EOF while parsing a value at line 1 column " + std::to_string(brackets.size() + 6));
  // A value we do read is parsed into a tree, which keeps its depth limit.
  EXPECT_EQ(outcome(R"({"name":)" + nested('[', ']', 200) + "}"),
            "recursion limit exceeded at line 1 column 137");
}

TEST(JsonObjectScan, ArraysOfScannedRecords) {
  auto pairs = scan_document(R"([{"name":"a","tag":0}, {"name":"b","size":2,"tag":0}])",
                             [](Scanner& s) { return scan_array(s, scan_pair); });
  ASSERT_TRUE(pairs.ok()) << pairs.error().message;
  ASSERT_EQ(pairs->size(), 2u);
  EXPECT_EQ((*pairs)[1].size, 2);

  // An array with no first element, a trailing comma after a complete record, and two values that
  // are not arrays.
  for (const char* text : {"[,]", "[{\"name\":\"a\",\"tag\":0},]", "{}", "null"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(scan_document(text, [](Scanner& s) { return scan_array(s, scan_pair); }).ok());
  }
}

}  // namespace
}  // namespace tovlane::json
