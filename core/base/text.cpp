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
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const utf8::Decoded decoded = utf8::decode(text, start);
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
    if (units + width > max_units) break;
    units += width;
    pos += decoded.length;
  }
  return text.substr(0, pos);
}

std::string lower_case(std::string_view text) {
  if (!is_valid_utf8(text)) return std::string(text);
  gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
  std::string result(lowered);
  g_free(lowered);
  return result;
}

}  // namespace tovlane
