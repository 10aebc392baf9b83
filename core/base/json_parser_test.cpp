/*
 * Feeds short texts to the JSON parser and to the `object_members` scanner and compares decoded
 * values, positions and exact error messages. The parser's error table goes through a helper that
 * flattens a parse into one string, so a text that parses by mistake shows up as a plain mismatch.
 * Positions are one-based line and column pairs that can be counted off the input. The last two
 * tests set the entry points against each other: `parse` stops at a nesting limit, while
 * `object_members` walks a million levels and gives back ranges of the text.
 */
#include "core/base/json_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace tovlane::json {
namespace {

std::string error_of(std::string_view text) {
  auto result = parse(text);
  return result.ok() ? "(parsed)" : result.error().message;
}

TEST(JsonParserTest, KeepsMembersInOrderWithDuplicatesAndPositions) {
  auto value = parse("{\"b\":1,\n \"a\":[true,null],\"b\":\"x\"}");
  ASSERT_TRUE(value.ok()) << value.error().message;
  const std::vector<Member>& members = value->members();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "b");
  EXPECT_EQ(members[1].key, "a");
  EXPECT_EQ(members[2].key, "b");
  EXPECT_EQ(members[0].value.number_text(), "1");
  EXPECT_EQ(members[1].value.position(), (Position{2, 6}));
  EXPECT_EQ(members[1].key_position, (Position{2, 2}));
  EXPECT_EQ(members[1].value.items()[1].position(), (Position{2, 12}));
  // The end position is that of the closing brace itself, not one past it. The record readers
  // report a missing field there.
  EXPECT_EQ(value->end_position(), (Position{2, 25}));
  // Both `b` members stay in the list and `find` gives the first, so the later "x" does not
  // replace 1.
  EXPECT_EQ(value->find("b")->number_text(), "1");
}

TEST(JsonParserTest, DecodesEscapesAndKeepsUtf8) {
  auto value = parse(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "é€😀", "\u0000"])");
  ASSERT_TRUE(value.ok()) << value.error().message;
  EXPECT_EQ(value->items()[0].as_string(), "a\"\\/\b\f\n\r\t");
  EXPECT_EQ(value->items()[1].as_string(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(value->items()[2].as_string(), value->items()[1].as_string());
  // A "\0" literal would compare as an empty string, so the expected value is built by length.
  EXPECT_EQ(value->items()[3].as_string(), std::string(1, '\0'));
}

TEST(JsonParserTest, NumbersKeepTheirText) {
  auto value = parse("[0,-1,15.0,1e3,-0.5E-2,123456789012345678901234567890]");
  ASSERT_TRUE(value.ok()) << value.error().message;
  // Shortening this to 15 would make it pass for an integer: the integer readers look for `.`, `e`
  // or `E` in the text.
  EXPECT_EQ(value->items()[2].number_text(), "15.0");
  EXPECT_EQ(value->items()[5].number_text(), "123456789012345678901234567890");
}

TEST(JsonParserTest, ErrorsNameTheFaultAndWhereItIs) {
  struct Case {
    // An EOF error points one past the last byte, so `[1` gives column 3. A wrong token is
    // reported at the byte that does not fit: `[01]` reads 0 as a whole number and trips over the
    // 1 at column 3. A lone surrogate is reported just past the escapes read, at column 8 after
    // one and 14 after two. Malformed UTF-8 is placed at the first byte of its sequence; ED A0 80
    // is such a case because it would encode the surrogate U+D800.
    std::string text;
    const char* message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"{\"a\":1} x", "trailing characters at line 1 column 9"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{a:1}", "key must be a string at line 1 column 2"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"[01]", "expected `,` or `]` at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[+1]", "expected value at line 1 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 5"},
      {"[1", "EOF while parsing a list at line 1 column 3"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 7"},
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\ud83d\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\\ud83d\\u0041\"", "lone leading surrogate in hex escape at line 1 column 14"},
      {"\"\\ude00\"", "lone trailing surrogate in hex escape at line 1 column 8"},
      {"\"\xC3\x28\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"\n\n  [1,\n  x]", "expected value at line 4 column 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(JsonParserTest, NestingIsLimited) {
  std::string deep_enough = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  EXPECT_TRUE(parse(deep_enough).ok());
  std::string too_deep = "[" + deep_enough + "]";
  // One bracket more than the limit fails at the bracket that exceeds it. Column 129 therefore
  // means that 128 levels are allowed.
  EXPECT_EQ(error_of(too_deep), "recursion limit exceeded at line 1 column 129");
  // Far deeper input fails the same way without exhausting the stack.
  EXPECT_NE(error_of(std::string(1'000'000, '[')).find("recursion limit exceeded"), std::string::npos);
}

TEST(JsonParserTest, WhiteSpaceAroundTheValueIsAllowed) {
  EXPECT_TRUE(parse(" \t\r\n{ \"a\" : [ 1 , 2 ] }\n ").ok());
}

TEST(JsonParserTest, MessagesNeverQuoteTheInput) {
  // The marker text sits in a key, in a string value and in a bare word, each followed or started
  // by a different syntax error.
  for (const char* text : {"{\"secret-token\" 1}", "[\"secret-token\" 1]", "secret-token"}) {
    EXPECT_EQ(error_of(text).find("secret"), std::string::npos) << error_of(text);
  }
}

}  // namespace
}  // namespace tovlane::json

namespace tovlane::json {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ObjectMembers, GivesEachMembersTextAndChecksItAtAnyDepthWithoutRecursion) {
  const std::string deep = nested(1'000'000);
  const std::string text = "{ \"a\" : 1 ,\"deep\":" + deep + ",\"o\":{\"k\":[true,null,\"s\\u00e9\"]},\"a\":-2.5e3}";
  auto members = object_members(text);
  ASSERT_TRUE(members.ok()) << members.error().message;
  std::vector<std::pair<std::string, std::string>> found;
  // `begin` and `end` are a half-open range into the text passed in, without the white space
  // around the value. Escapes in it stay undecoded, and a repeated key gives an entry each time.
  for (const RawMember& m : *members) found.emplace_back(m.key, text.substr(m.begin, m.end - m.begin));
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"a", "1"}, {"deep", deep}, {"o", R"({"k":[true,null,"s\u00e9"]})"}, {"a", "-2.5e3"}}));
  // The deep one is refused only when it is parsed.
  EXPECT_EQ(parse(deep).error().message, "recursion limit exceeded at line 1 column 129");
}

TEST(ObjectMembers, RefusesWhatParseRefusesAtAnyDepth) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The long inputs start with the five bytes of `{"a":`. After 100,000 brackets the text ends at
  // byte 100,005, so EOF is at 100,006. With 50,000 brackets the 1 is at 50,006, the comma at
  // 50,007 and the bracket that makes it a trailing comma at 50,008.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"[1]", "invalid type: sequence, expected a map at line 1 column 1"},
      {"{\"a\":" + std::string(100'000, '['), "EOF while parsing a value at line 1 column 100006"},
      {"{\"a\":" + std::string(50'000, '[') + "1,]" + std::string(49'999, ']') + "}",
       "trailing comma at line 1 column 50008"},
      {"{\"a\":[{\"b\" 1}]}", "expected `:` at line 1 column 12"},
      {"{\"a\":[{\"b\":tru}]}", "expected ident at line 1 column 15"},
      {"{\"a\":[\"\\ud800\"]}", "lone leading surrogate in hex escape at line 1 column 14"},
      {"{\"a\":[1 2]}", "expected `,` or `]` at line 1 column 9"},
      {"{\"a\":{\"b\":1,}}", "trailing comma at line 1 column 13"},
      {"{\"a\":1} x", "trailing characters at line 1 column 9"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
  };
  for (const Case& c : cases) {
    auto members = object_members(c.text);
    ASSERT_FALSE(members.ok()) << c.error;
    EXPECT_EQ(members.error().message, c.error);
  }
}

}  // namespace
}  // namespace tovlane::json
