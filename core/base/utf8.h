#pragma once
// Decoding one UTF-8 sequence; shared by the text helpers and the JSON parser.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovlane::utf8 {

struct Decoded {
  char32_t code_point;  // U+FFFD when !valid
  std::size_t length;   // bytes taken: the sequence, or 1 when !valid
  bool valid;
};

// The code point starting at `pos` (pos < text.size()). Rejects overlongs,
// surrogates, values above U+10FFFF and truncated sequences.
Decoded decode(std::string_view text, std::size_t pos);

// Appends the UTF-8 bytes of a Unicode scalar value.
void append(std::string& out, char32_t code_point);

}  // namespace tovlane::utf8
