#pragma once
// Rank keys: short texts over 62 digits that order items and next actions.
// A record placed between two neighbours gets a key strictly between theirs,
// so a move never rewrites the neighbours.
//
// Keys that arrive from the server are used as they come: they may be very
// long or hold characters outside the 62 digits. Every function here accepts
// any text, returns a key in every case and works in loops (no recursion), so
// no input can exhaust the stack.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/random.h"

namespace tovlane::rank {

// The digits in ascending order; their byte values rise in the same order,
// so comparing keys byte by byte compares their digit sequences.
inline constexpr std::string_view kDigits =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr int kBase = 62;

// A midpoint this long or longer is returned without random digits, which
// keeps every key carrying them at most 128 characters long.
inline constexpr std::size_t kLongMidpoint = 126;

// The value of a digit, 0 to 61. A character outside the digits takes the
// value of the nearest digit below it in byte order (0 when none is below),
// so values never fall outside 0 to 61 and keep the keys' byte order.
int digit_value(char character);

// The digit of a value; values outside 0 to 61 are clamped into that range.
char digit(int value);

// A key between `lower` and `upper`, without random digits. An empty lower
// means no lower bound; an absent or empty upper means no upper bound. For
// ordered bounds that do not end in '0', the key lies strictly between them
// and does not end in '0'.
std::string midpoint(std::string_view lower, std::optional<std::string_view> upper);

// The key to store for a record placed after `lower` and before `upper`
// (either may be absent; an empty bound counts as absent): the midpoint
// followed by three random digits, the last never '0', when that still lies
// between the bounds and the midpoint is shorter than kLongMidpoint;
// otherwise the midpoint alone. Always draws the three digits from `random`,
// also when they are not used.
std::string between(std::optional<std::string_view> lower, std::optional<std::string_view> upper,
                    RandomSource& random);

}  // namespace tovlane::rank
