/*
 * Parses the text to find the member, then uses the parser's line and column positions to cut the
 * value out of the original text. The parse comes first because the scanning helpers do no
 * validation and rely on well-formed JSON.
 */
#include "desktop/framework/raw_member.h"

#include <vector>

#include "core/base/json_parser.h"

namespace tovlane::desktop {

namespace {

// Byte offset of a 1-based line and column.
std::size_t offset_of(const std::vector<std::size_t>& line_starts, json::Position position) {
  return line_starts[position.line - 1] + position.column - 1;
}

// Where a scalar value's text ends: strings at their closing quote, others at
// the next delimiter.
std::size_t scalar_end(std::string_view text, std::size_t start) {
  if (text[start] == '"') {
    for (std::size_t i = start + 1; i < text.size(); ++i) {
      if (text[i] == '\\') {
        // Skips the escaped character, so in "a\"b" the inner quote does not end the string.
        ++i;
      } else if (text[i] == '"') {
        return i + 1;
      }
    }
    return text.size();
  }
  std::size_t end = text.find_first_of(",}] \t\r\n", start);
  return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

std::optional<std::string> raw_member_text(std::string_view text, std::string_view key) {
  auto parsed = json::parse(text);
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  const json::Value* found = nullptr;
  for (const json::Member& member : parsed->members()) {
    // No early exit: a later member with the same key replaces an earlier one.
    if (member.key == key) found = &member.value;
  }
  if (found == nullptr) return std::nullopt;
  std::vector<std::size_t> line_starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') line_starts.push_back(i + 1);
  }
  const std::size_t start = offset_of(line_starts, found->position());
  // The end position is that of the closing bracket, so one is added to include it.
  const std::size_t end = found->is_array() || found->is_object()
                              ? offset_of(line_starts, found->end_position()) + 1
                              : scalar_end(text, start);
  return std::string(text.substr(start, end - start));
}

}  // namespace tovlane::desktop
