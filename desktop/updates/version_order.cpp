/*
 * Ranks two parsed versions by their first difference, going from the major number down to the
 * pre-release text. The helpers return -1, 0 or 1, and zero sends the caller on to the next field
 * or identifier. Pre-release text is compared as views into the versions' own strings, so nothing
 * is copied or converted to a number.
 */
#include "desktop/updates/version_order.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tovlane::desktop::updates {

namespace {

// Empty parts are kept: "rc.1" gives "rc" and "1", and "a..b" gives three parts.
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

int sign(int value) { return (value > 0) - (value < 0); }

// Compares instead of subtracting, since an unsigned 1 - 2 would wrap to a large value.
int compare_numbers(unsigned a, unsigned b) { return (a > b) - (a < b); }

// Numeric identifiers of any length: without leading zeros the longer one
// is larger, else the bytes decide.
int compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = is_numeric(a);
  const bool b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    // All zeros give npos, which min() cuts to the size, so "0" becomes empty. "007" against "10"
    // becomes "7" against "10", and the shorter is smaller.
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
  }
  if (a_numeric != b_numeric) return a_numeric ? -1 : 1;
  return sign(a.compare(b));
}

int compare_pre_releases(const std::string& a, const std::string& b) {
  // An empty text is a release: "" against "rc.1" gives 1.
  if (a.empty() || b.empty()) return (a.empty() ? 1 : 0) - (b.empty() ? 1 : 0);
  const std::vector<std::string_view> left = identifiers(a);
  const std::vector<std::string_view> right = identifiers(b);
  for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
    if (int order = compare_identifiers(left[i], right[i])) return order;
  }
  return compare_numbers(static_cast<unsigned>(left.size()), static_cast<unsigned>(right.size()));
}

}  // namespace

int compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (int order = compare_numbers(a.major, b.major)) return order;
  if (int order = compare_numbers(a.minor, b.minor)) return order;
  if (int order = compare_numbers(a.patch, b.patch)) return order;
  return compare_pre_releases(a.pre_release, b.pre_release);
}

}  // namespace tovlane::desktop::updates
