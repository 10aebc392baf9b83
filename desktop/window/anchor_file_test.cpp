// The anchor file: its exact bytes, and what the lenient reader accepts.
#include "desktop/window/anchor_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovlane::desktop::window {
namespace {

// Compares the whole text, so a change in member order, indentation or the missing last line feed
// shows up.
TEST(AnchorFile, TheDefaultAnchorIsWrittenInSevenLinesWithoutAFinalLineFeed) {
  EXPECT_EQ(anchor_file_text(Anchor{}),
            "{\n"
            "  \"monitor\": null,\n"
            "  \"horizontal\": \"end\",\n"
            "  \"vertical\": \"start\",\n"
            "  \"insetX\": 10.0,\n"
            "  \"insetY\": 10.0\n"
            "}");
}

// Checks each number twice: as exact text, and by reading the file back into an equal anchor.
TEST(AnchorFile, NumbersAreTheShortestTextThatReadsBackAndNamesAreEscaped) {
  struct Case {
    double inset;
    const char* text;
  };
  // 0.1 + 0.2 needs 17 digits to read back the same, and 1e+21 gets no ".0" because of its
  // exponent. -0.0 compares equal to 0.0, so a lost sign would be caught by the text and not by
  // the comparison of anchors.
  for (const Case& c : std::vector<Case>{{12.5, "12.5"},
                                         {0.1 + 0.2, "0.30000000000000004"},
                                         {0.0, "0.0"},
                                         {-0.0, "-0.0"},
                                         {1e21, "1e+21"},
                                         {123456789.0, "123456789.0"}}) {
    // Quotes and the backslash must be escaped, while the ü is written unchanged. The whole-number
    // inset 3 has to survive the trip as well.
    Anchor anchor{"Dell \"U2720Q\" \\ ü", Edge::start, Edge::end, c.inset, 3};
    const std::string text = anchor_file_text(anchor);
    // The closing comma and line feed are part of the search, so a number with more digits behind
    // it would not match.
    EXPECT_NE(text.find(std::string("\"insetX\": ") + c.text + ",\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"monitor\": \"Dell \\\"U2720Q\\\" \\\\ ü\",\n"), std::string::npos) << text;
    EXPECT_EQ(read_anchor_file(text), anchor) << text;
  }
}

TEST(AnchorFile, ANumberThatIsNotFiniteIsWrittenAsNullAndNoLongerReads) {
  Anchor anchor;
  anchor.inset_y = std::numeric_limits<double>::infinity();
  const std::string text = anchor_file_text(anchor);
  // insetY is the last member, hence a line feed and the brace after null instead of a comma.
  EXPECT_NE(text.find("\"insetY\": null\n}"), std::string::npos) << text;
  EXPECT_EQ(read_anchor_file(text), std::nullopt);
  anchor.inset_y = std::nan("");
  // Covers NaN through the reader; it takes the same null path as infinity.
  EXPECT_EQ(read_anchor_file(anchor_file_text(anchor)), std::nullopt);
}

TEST(AnchorFile, TheReaderTakesAnyOrderAndSpacingSkipsOtherKeysAndRefusesTheRest) {
  // Expected by the first two cases, whose insets are written as 10 and 24 and as 1e1 and 24e0:
  // the notation must not matter.
  const Anchor bottom_left{std::nullopt, Edge::start, Edge::end, 10.0, 24.0};
  struct Case {
    const char* name;
    const char* text;
    std::optional<Anchor> read;
  };
  // The first three cases read and the rest give none. The extra key holds a nested array and
  // object, which must be skipped as a whole. White space after the object is accepted, other text
  // is not. A repeated key is refused instead of letting one value win, and 1e999 lies beyond the
  // largest double, about 1.8e308.
  const std::vector<Case> cases = {
      {"no monitor, integers", R"({"horizontal":"start","vertical":"end","insetX":10,"insetY":24})", bottom_left},
      {"extra keys, any order",
       " {\"insetY\" : 24e0 ,\n\t\"x\":[1,{\"y\":null}], \"vertical\":\"end\",\"insetX\":1e1,\"horizontal\":\"start\",\"monitor\":null}\n ",
       bottom_left},
      {"named monitor", R"({"monitor":"screen","horizontal":"end","vertical":"start","insetX":0.5,"insetY":0})",
       Anchor{"screen", Edge::end, Edge::start, 0.5, 0.0}},
      {"trailing text", R"({"horizontal":"start","vertical":"end","insetX":10,"insetY":24} x)", std::nullopt},
      {"a second object", R"({"horizontal":"start","vertical":"end","insetX":10,"insetY":24}{})", std::nullopt},
      {"no vertical", R"({"horizontal":"start","insetX":10,"insetY":24})", std::nullopt},
      {"insetX twice", R"({"horizontal":"start","vertical":"end","insetX":10,"insetX":11,"insetY":24})", std::nullopt},
      {"bad edge", R"({"horizontal":"left","vertical":"end","insetX":10,"insetY":24})", std::nullopt},
      {"edge in the tagged form", R"({"horizontal":{"start":null},"vertical":"end","insetX":10,"insetY":24})",
       std::nullopt},
      {"inset as text", R"({"horizontal":"start","vertical":"end","insetX":"10","insetY":24})", std::nullopt},
      {"inset too large", R"({"horizontal":"start","vertical":"end","insetX":1e999,"insetY":24})", std::nullopt},
      {"monitor a number", R"({"monitor":7,"horizontal":"start","vertical":"end","insetX":10,"insetY":24})",
       std::nullopt},
      {"an array", R"([null,"start","end",10,24])", std::nullopt},
      {"empty", "", std::nullopt},
      {"cut short", "{\n  \"monitor\": null,\n  \"horizontal\": \"end\",\n  \"vert", std::nullopt},
  };
  // The case name goes into the message because one assertion serves the whole table; EXPECT lets
  // the remaining cases run after a failure.
  for (const Case& c : cases) EXPECT_EQ(read_anchor_file(c.text), c.read) << c.name;
}

}  // namespace
}  // namespace tovlane::desktop::window
