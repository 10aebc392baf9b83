/*
 * Turns version text into its parts and ranks two versions. Parsing walks one index through the
 * text, and each step leaves it on the first character it did not take, so a later step can tell
 * what follows. Pre-release and build text is stored whole and split at its dots again when it is
 * checked or compared.
 */
#include "core/base/semantic_version.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tovlane {

namespace {

// Leaves `number` untouched on failure, though `at` may have moved by then.
bool read_number(const std::string& text, size_t& at, unsigned& number) {
  size_t start = at;
  unsigned long value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
    // Checked after each digit, so a long run of digits stops early: 4294967295 is read,
    // 4294967296 is refused.
    if (value > 0xFFFFFFFFul) return false;
    ++at;
  }
  if (at == start) return false;
  if (at - start > 1 && text[start] == '0') return false;  // no leading zeros
  number = static_cast<unsigned>(value);
  return true;
}

// Gives one piece more than there are dots, so empty text gives one empty piece and "a..b" has an
// empty one in the middle. The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> identifiers(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('.', start);
    out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

bool is_numeric(std::string_view identifier) {
  return std::all_of(identifier.begin(), identifier.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view identifier) {
  return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Dot-separated identifiers. A pre-release's numeric ones carry no leading
// zeros (they compare as numbers); build metadata may.
bool is_identifier_text(const std::string& text, bool numbers_without_leading_zeros) {
  for (std::string_view identifier : identifiers(text)) {
    if (!is_identifier(identifier)) return false;
    if (numbers_without_leading_zeros && identifier.size() > 1 && identifier[0] == '0' && is_numeric(identifier))
      return false;
  }
  return true;
}

int sign(int value) { return (value > 0) - (value < 0); }

// Compares instead of subtracting, because an unsigned difference would wrap round and never be
// negative.
int compare_numbers(unsigned a, unsigned b) { return (a > b) - (a < b); }

// Numeric identifiers of any length: without leading zeros the longer one
// is larger, else the bytes decide.
int compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = is_numeric(a);
  const bool b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    // For all zeros the search finds nothing and the minimum strips the whole view, so "0" becomes
    // empty and ranks below any other number.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
  }
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  return sign(a.compare(b));
}

int compare_pre_releases(const std::string& a, const std::string& b) {
  // An empty string means a release, which ranks above its pre-releases: "" against "rc.1" gives
  // 1, and two releases give 0.
  if (a.empty() || b.empty()) return (a.empty() ? 1 : 0) - (b.empty() ? 1 : 0);
  const std::vector<std::string_view> left = identifiers(a);
  const std::vector<std::string_view> right = identifiers(b);
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    if (int order = compare_identifiers(left[i], right[i])) return order;
  }
  // All shared identifiers were equal, so the count decides: "alpha" (1) comes before "alpha.1"
  // (2).
  return compare_numbers(static_cast<unsigned>(left.size()), static_cast<unsigned>(right.size()));
}

}  // namespace

bool parse_semantic_version(const std::string& text, SemanticVersion& version) {
  SemanticVersion read;
  size_t at = 0;
  // The length is tested before the dot is read, and the increment steps past the dot to the next
  // number.
  if (!read_number(text, at, read.major) || at >= text.size() || text[at++] != '.') return false;
  if (!read_number(text, at, read.minor) || at >= text.size() || text[at++] != '.') return false;
  if (!read_number(text, at, read.patch)) return false;
  if (at < text.size() && text[at] == '-') {
    size_t end = text.find('+', at);
    // In "1.2.3-beta.1+x" the hyphen is at 5 and the plus at 12, so 6 characters from index 6 give
    // "beta.1".
    read.pre_release = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    // A bare trailing hyphen fails here, as its one identifier is empty.
    if (!is_identifier_text(read.pre_release, true)) return false;
    at = end == std::string::npos ? text.size() : end;
  }
  if (at < text.size() && text[at] == '+') {
    read.build = text.substr(at + 1);
    if (!is_identifier_text(read.build, false)) return false;
    at = text.size();
  }
  if (at != text.size()) return false;
  // Assigned only once the whole text has been read, so a failed parse leaves the caller's version
  // as it was.
  version = read;
  return true;
}

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (int order = compare_numbers(a.major, b.major)) return order;
  if (int order = compare_numbers(a.minor, b.minor)) return order;
  if (int order = compare_numbers(a.patch, b.patch)) return order;
  return compare_pre_releases(a.pre_release, b.pre_release);
}

}  // namespace tovlane
