#include "core/model/rank.h"

#include <algorithm>
#include <array>

namespace tovlane::rank {

namespace {

// One value per byte: a digit's own value, any other byte the value of the
// nearest digit below it (0 below '0'). Built once at compile time.
constexpr std::array<int, 256> make_value_table() {
  std::array<int, 256> table{};
  int value = 0;
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const std::size_t found = kDigits.find(static_cast<char>(byte));
    if (found != std::string_view::npos) value = static_cast<int>(found);
    table[byte] = value;
  }
  return table;
}

constexpr std::array<int, 256> kValueOf = make_value_table();

// Positions at which `lower` and `upper` agree, counted up to the length of
// `upper`. Past its end, `lower` reads as the digit '0'.
std::size_t agreeing_prefix(std::string_view lower, std::string_view upper) {
  std::size_t n = 0;
  while (n < upper.size()) {
    const char from_lower = n < lower.size() ? lower[n] : '0';
    if (from_lower != upper[n]) break;
    ++n;
  }
  return n;
}

// What is left of `key` after its first `count` characters.
std::string_view rest_of(std::string_view key, std::size_t count) {
  return count < key.size() ? key.substr(count) : std::string_view{};
}

}  // namespace

int digit_value(char character) { return kValueOf[static_cast<unsigned char>(character)]; }

char digit(int value) { return kDigits[static_cast<std::size_t>(std::clamp(value, 0, kBase - 1))]; }

// Each step either ends the key or appends to it and continues with a
// strictly shorter remainder of a bound, so the loop runs at most once per
// character of the bounds (plus twice) and the key is at most one character
// longer than the longer bound.
std::string midpoint(std::string_view lower, std::optional<std::string_view> upper_bound) {
  // An absent and an empty upper bound both mean none; past here `upper` is
  // empty exactly when there is no upper bound.
  std::string_view upper = upper_bound.value_or(std::string_view{});
  std::string key;
  for (;;) {
    if (!upper.empty()) {
      const std::size_t n = agreeing_prefix(lower, upper);
      if (n > 0) {
        key.append(upper.substr(0, n));
        lower = rest_of(lower, n);
        upper = rest_of(upper, n);
        continue;
      }
    }

    const int lo = lower.empty() ? 0 : digit_value(lower.front());
    const int hi = upper.empty() ? kBase : digit_value(upper.front());

    if (hi >= lo + 2 || hi < lo) {
      // Rounding up keeps the digit off 0 and, for ordered bounds, above lo.
      key.push_back(digit(lo + hi - (lo + hi) / 2));
      return key;
    }

    // No digit lies strictly between lo and hi.
    if (upper.size() >= 2) {
      key.push_back(upper.front());
      return key;
    }
    // Keep lower's first character (a '0' when lower is empty) and place the
    // rest above what follows it. For a digit this is the digit of value lo;
    // a character outside the digits is kept as it is, so the key stays above
    // lower.
    key.push_back(lower.empty() ? '0' : lower.front());
    lower = rest_of(lower, 1);
    upper = {};
  }
}

std::string between(std::optional<std::string_view> lower, std::optional<std::string_view> upper,
                    RandomSource& random) {
  // Absent bounds read as empty; an empty upper bound is no bound, as for
  // `midpoint`.
  const std::string_view low = lower.value_or(std::string_view{});
  const std::string_view high = upper.value_or(std::string_view{});
  std::string key = midpoint(low, high);
  const std::size_t midpoint_length = key.size();

  // Drawn in every call so that the sequence of draws does not depend on the
  // bounds. The last digit is never '0', so the key can later get a key
  // placed before it.
  key.push_back(digit(static_cast<int>(random.below(kBase))));
  key.push_back(digit(static_cast<int>(random.below(kBase))));
  key.push_back(digit(1 + static_cast<int>(random.below(kBase - 1))));

  const bool above_lower = std::string_view(key) > low;
  const bool below_upper = high.empty() || std::string_view(key) < high;
  if (above_lower && below_upper && midpoint_length < kLongMidpoint) return key;
  key.resize(midpoint_length);
  return key;
}

}  // namespace tovlane::rank
