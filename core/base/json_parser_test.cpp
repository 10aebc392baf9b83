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
  EXPECT_EQ(value->end_position(), (Position{2, 25}));
  EXPECT_EQ(value->find("b")->number_text(), "1");
}

TEST(JsonParserTest, DecodesEscapesAndKeepsUtf8) {
  auto value = parse(R"(["a\"\\\/\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "é€😀", "\u0000"])");
  ASSERT_TRUE(value.ok()) << value.error().message;
  EXPECT_EQ(value->items()[0].as_string(), "a\"\\/\b\f\n\r\t");
  EXPECT_EQ(value->items()[1].as_string(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(value->items()[2].as_string(), value->items()[1].as_string());
  EXPECT_EQ(value->items()[3].as_string(), std::string(1, '\0'));
}

TEST(JsonParserTest, NumbersKeepTheirText) {
  auto value = parse("[0,-1,15.0,1e3,-0.5E-2,123456789012345678901234567890]");
  ASSERT_TRUE(value.ok()) << value.error().message;
  EXPECT_EQ(value->items()[2].number_text(), "15.0");
  EXPECT_EQ(value->items()[5].number_text(), "123456789012345678901234567890");
}

TEST(JsonParserTest, ErrorsNameTheFaultAndWhereItIs) {
  struct Case {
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
  EXPECT_EQ(error_of(too_deep), "recursion limit exceeded at line 1 column 129");
  // Far deeper input fails the same way without exhausting the stack.
  EXPECT_NE(error_of(std::string(1'000'000, '[')).find("recursion limit exceeded"), std::string::npos);
}

TEST(JsonParserTest, WhiteSpaceAroundTheValueIsAllowed) {
  EXPECT_TRUE(parse(" \t\r\n{ \"a\" : [ 1 , 2 ] }\n ").ok());
}

TEST(JsonParserTest, MessagesNeverQuoteTheInput) {
  for (const char* text : {"{\"secret-token\" 1}", "[\"secret-token\" 1]", "secret-token"}) {
    EXPECT_EQ(error_of(text).find("secret"), std::string::npos) << error_of(text);
  }
}

}  // namespace
}  // namespace tovlane::json
