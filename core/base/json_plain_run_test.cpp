#include "core/base/json_plain_run.h"

#include <gtest/gtest.h>

#include <string>

namespace tovlane::json {
namespace {

bool writer_stops(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }
bool reader_stops(unsigned char byte) { return writer_stops(byte) || byte >= 0x80; }

// Fillers next to the stopping bytes in value (a borrow from one byte into
// the next is how a word-wide test goes wrong), or far from them.
constexpr unsigned char kFillers[] = {'a', ' ', '!', '#', '[', ']', 0x7F, 0x80, 0xA2, 0xDC, 0xFF};

// Every byte value at every position of texts longer than two blocks, from
// several starting points, against the byte-by-byte definition.
TEST(JsonPlainRunTest, StopsAtTheFirstByteOfEachKindWherever) {
  for (const unsigned char filler : kFillers) {
    for (int byte = 0; byte < 256; ++byte) {
      for (std::size_t position = 0; position < 40; ++position) {
        std::string text(40, static_cast<char>(filler));
        text[position] = static_cast<char>(byte);
        for (const std::size_t from : {std::size_t{0}, std::size_t{3}, std::size_t{9}, std::size_t{17}}) {
          std::size_t writer = from;
          while (writer < text.size() && !writer_stops(static_cast<unsigned char>(text[writer]))) ++writer;
          std::size_t reader = from;
          while (reader < text.size() && !reader_stops(static_cast<unsigned char>(text[reader]))) ++reader;
          SCOPED_TRACE("filler " + std::to_string(filler) + ", byte " + std::to_string(byte) + " at " +
                       std::to_string(position) + ", from " + std::to_string(from));
          EXPECT_EQ(end_of_unescaped_run(text, from), writer);
          EXPECT_EQ(end_of_plain_ascii_run(text, from), reader);
        }
      }
    }
  }
}

TEST(JsonPlainRunTest, EmptyAndFinishedTextsEndWhereTheyStart) {
  EXPECT_EQ(end_of_unescaped_run("", 0), 0u);
  EXPECT_EQ(end_of_plain_ascii_run("", 0), 0u);
  EXPECT_EQ(end_of_unescaped_run("abc", 3), 3u);
  EXPECT_EQ(end_of_plain_ascii_run("abc", 3), 3u);
}

}  // namespace
}  // namespace tovlane::json
