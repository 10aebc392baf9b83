#include "core/base/json_plain_run.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovlane::json {
namespace {

constexpr bool is_escaped(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }
constexpr bool is_escaped_or_high(unsigned char byte) { return is_escaped(byte) || byte >= 0x80; }

#if defined(__SSE2__)

// Sixteen bytes at a time; each bit of a mask stands for one byte.
constexpr std::size_t kBlock = 16;

inline unsigned escaped_mask(__m128i block) {
  // Unsigned "below 0x20": the byte is its own minimum with 0x1F.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
  const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}

template <bool kHighStops>
std::size_t end_of_run(std::string_view text, std::size_t from) {
  const char* const begin = text.data();
  std::size_t at = from;
  while (text.size() - at >= kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
    unsigned stops = escaped_mask(block);
    if constexpr (kHighStops) stops |= static_cast<unsigned>(_mm_movemask_epi8(block));
    if (stops != 0) return at + static_cast<std::size_t>(__builtin_ctz(stops));
    at += kBlock;
  }
  while (at != text.size() && !(kHighStops ? is_escaped_or_high : is_escaped)(static_cast<unsigned char>(begin[at]))) {
    ++at;
  }
  return at;
}

#else

// Eight bytes at a time in a 64-bit word.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Non-zero when some byte of `word` is below `limit` (at most 0x80). Which
// bit is set may be off, so a hit is located byte by byte.
constexpr std::uint64_t bytes_below(std::uint64_t word, std::uint64_t limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char byte) {
  return bytes_below(word ^ (kOnes * byte), 1);
}

template <bool kHighStops>
std::size_t end_of_run(std::string_view text, std::size_t from) {
  const char* const begin = text.data();
  std::size_t at = from;
  while (text.size() - at >= 8) {
    std::uint64_t word;
    std::memcpy(&word, begin + at, sizeof word);
    std::uint64_t stops = bytes_below(word, 0x20) | bytes_equal(word, '"') | bytes_equal(word, '\\');
    if constexpr (kHighStops) stops |= word & kHighBits;
    if (stops != 0) break;
    at += 8;
  }
  while (at != text.size() && !(kHighStops ? is_escaped_or_high : is_escaped)(static_cast<unsigned char>(begin[at]))) {
    ++at;
  }
  return at;
}

#endif

}  // namespace

std::size_t end_of_unescaped_run(std::string_view text, std::size_t from) { return end_of_run<false>(text, from); }

std::size_t end_of_plain_ascii_run(std::string_view text, std::size_t from) { return end_of_run<true>(text, from); }

}  // namespace tovlane::json
