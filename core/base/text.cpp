/*
 * Walks UTF-8 text one code point at a time to validate, repair, measure, trim, cut and lower-case
 * it. Apart from the lower-casing loop, which steps with GLib once the text is known to be valid,
 * the loops advance by the length the decoder reports, also over malformed bytes. Trimming and
 * cutting return views into the caller's text, which must stay alive as long as they are used.
 */
#include "core/base/text.h"

#include <glib.h>

#include "core/base/utf8.h"

namespace tovlane {

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded decoded = utf8::decode(text, pos);
    if (!decoded.valid) return false;
    pos += decoded.length;
  }
  return true;
}

std::string with_invalid_utf8_replaced(std::string_view text) {
  std::string out;
  // Only a starting size: a replacement character takes three bytes, so repaired text can outgrow
  // it.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded decoded = utf8::decode(text, pos);
    if (decoded.valid) out.append(text.substr(pos, decoded.length));
    else utf8::append(out, decoded.code_point);
    pos += decoded.length;
  }
  return out;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded decoded = utf8::decode(text, pos);
    units += decoded.code_point > 0xFFFF ? 2 : 1;
    pos += decoded.length;
  }
  return units;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  // Leading: decode forwards.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const utf8::Decoded decoded = utf8::decode(text, begin);
    if (!decoded.valid || !is_white_space(decoded.code_point)) break;
    begin += decoded.length;
  }
  // Trailing: step back to the start of the last sequence (at most 4 bytes).
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    // Continuation bytes have the form 10xxxxxx, so this backs up to a lead byte. With "a" and a
    // U+3000 after it, `end` is 4 and `start` goes from 3 to 1, where a three-byte space is
    // decoded.
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const utf8::Decoded decoded = utf8::decode(text, start);
    // The sequence must reach exactly to `end`. In "a \x80" the step back lands on the space at 1,
    // which ends at 2 and not 3, so the stray byte stays and trimming stops.
    if (!decoded.valid || start + decoded.length != end || !is_white_space(decoded.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string_view prefix_within_utf16(std::string_view text, std::size_t max_units) {
  std::size_t units = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const utf8::Decoded decoded = utf8::decode(text, pos);
    const std::size_t width = decoded.code_point > 0xFFFF ? 2 : 1;
    // Tested before anything is consumed, so a pair that needs two units is left out whole when
    // one remains. Stopping here, rather than skipping ahead, keeps the result a true prefix.
    if (units + width > max_units) break;
    units += width;
    pos += decoded.length;
  }
  return text.substr(0, pos);
}

namespace {

constexpr gunichar kCapitalIWithDot = 0x130;
constexpr gunichar kCapitalSigma = 0x3a3;
constexpr gunichar kSmallSigma = 0x3c3;
constexpr gunichar kSmallFinalSigma = 0x3c2;

bool is_letter(gunichar c) {
  switch (g_unichar_type(c)) {
    case G_UNICODE_LOWERCASE_LETTER:
    case G_UNICODE_MODIFIER_LETTER:
    case G_UNICODE_OTHER_LETTER:
    case G_UNICODE_TITLECASE_LETTER:
    case G_UNICODE_UPPERCASE_LETTER:
      return true;
    default:
      return false;
  }
}

void append(std::string& text, gunichar c) {
  // GLib writes up to six bytes and no terminating zero, so the returned length decides how much
  // is appended.
  char bytes[6];
  text.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
}

}  // namespace

// The Unicode lower-case mapping, the same under every process locale
// (g_utf8_strdown follows a Turkish or Lithuanian one): each character's own
// mapping, the one unconditional two-character mapping (İ → i + combining dot
// above) and the final sigma. Text that is not UTF-8 keeps its bytes.
std::string lower_case(std::string_view text) {
  // The GLib calls below do not check their input and may only be given valid UTF-8.
  if (!is_valid_utf8(text)) return std::string(text);
  std::string result;
  result.reserve(text.size());
  const char* end = text.data() + text.size();
  // The end is compared by pointer because a string_view need not end in a zero byte.
  for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    // g_unichar_tolower returns a single character, so a mapping to two has to be written out
    // here.
    if (c == kCapitalIWithDot) {
      append(result, 'i');
      append(result, 0x307);
    } else if (c == kCapitalSigma) {
      const char* next = g_utf8_next_char(p);
      append(result, next < end && is_letter(g_utf8_get_char(next)) ? kSmallSigma : kSmallFinalSigma);
    } else {
      append(result, g_unichar_tolower(c));
    }
  }
  return result;
}

}  // namespace tovlane
