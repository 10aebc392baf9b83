#include "core/sync/pokes.h"
#include "core/sync/testing/chunked_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovlane::sync {
namespace {

// The number of pokes before the iteration ends, for several piece sizes.
std::vector<int> pokes_in(const std::string& body) {
  std::vector<int> counts;
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, Pokes::kBufferBytes}) {
    Pokes pokes(std::make_unique<testing::ChunkedSource>(body, piece));
    int count = 0;
    while (pokes.next()) ++count;
    EXPECT_FALSE(pokes.next()) << "an ended stream stays ended";
    counts.push_back(count);
  }
  return counts;
}

TEST(Pokes, OneItemPerPokeEvent) {
  const std::string line_of_65536 = std::string(65535, 'x') + "\n";
  struct Case {
    std::string body;
    int pokes;
  } cases[] = {
      {"event: poke\n\n", 1},
      {"event:poke\r\n\r\n", 1},
      {"event: poke\ndata: {\"x\":1}\n\n", 1},
      {"event:  poke \t\n\n", 1},
      {"event: Poke\n\n", 0},
      {"event: pokes\n\n", 0},
      {"event: poke\nevent: other\n\n", 0},
      {"event: other\nevent: poke\n\n", 1},
      {"\n\n\n", 0},
      {": keep-alive\n\n", 0},
      {" event: poke\n\n", 0},
      {"Event: poke\n\n", 0},
      {"event: poke\n", 0},               // cut before the blank line
      {"event: poke", 0},
      {"event: poke\n\nevent: poke\n\n", 2},
      {"event: poke\n\n\n\nid: 4\nretry: 10\nevent: poke\r\n\n", 2},
      {"event: poke\r\r\n\n\r", 1},       // any run of CR and LF ends a line
      {"event: poke\n" + line_of_65536 + "\n", 1},
      {"event: poke\n" + std::string(65536, 'x') + "\n\n", 0},  // 65,537 bytes with its feed
      {"event: poke\n\n" + std::string(70000, 'x'), 1},         // the long line ends the stream
      {"event: poke\n\nevent: \xff\n\nevent: poke\n\n", 1},      // not UTF-8: the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    EXPECT_EQ(pokes_in(c.body), (std::vector<int>{c.pokes, c.pokes, c.pokes}));
  }
}

}  // namespace
}  // namespace tovlane::sync
