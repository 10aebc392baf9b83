#pragma once
// Unicode text helpers over UTF-8 strings. Text limits of the list are counted
// in UTF-16 code units, as the pages count them.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovlane {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text as well-formed UTF-8: each byte of a malformed sequence becomes
// U+FFFD, everything else is kept.
std::string with_invalid_utf8_replaced(std::string_view text);

// The number of UTF-16 code units the text takes: 2 for each code point above
// U+FFFF, 1 for any other. Each byte of a malformed sequence counts as one
// unit (as its replacement character would).
std::size_t utf16_length(std::string_view text);

// True for the code points with the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without White_Space code points at either end.
std::string_view trim_white_space(std::string_view text);

// The Unicode lower-case mapping (which may change the length). Text that is
// not UTF-8 keeps its bytes.
std::string lower_case(std::string_view text);

// The longest prefix of the text that takes at most max_units UTF-16 code
// units and ends on a code point boundary (a surrogate pair is never split).
std::string_view prefix_within_utf16(std::string_view text, std::size_t max_units);

}  // namespace tovlane
